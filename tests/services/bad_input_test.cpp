/*
 * Sends malformed, oversized and misdirected requests to a real HTTP server and checks both the
 * answers and what they leave behind. Form errors are checked through the status, code and message
 * in the JSON reply, while wrong routes and too large bodies are checked by the HTTP status. Valid
 * requests at the limits then show that the checks do not refuse too much. Each test builds its
 * own fixture, so games and tickets do not carry over between them.
 */
#include <gtest/gtest.h>

#include "tests/services/fixture.h"

namespace arcade::services::test {
namespace {

// The bad requests run first and the state is inspected at the end, against one game. The order
// matters, because the final participant count has to be explained by the single ticket that was
// granted on the way.
TEST(BadInput, EveryBadRequestGetsAClearFailureAndChangesNothing) {
    ServicesFixture services;
    const std::string game = std::to_string(services.createGame(3600, 2));
    // One character more than the longest user code accepted, which is 64.
    const std::string longCode(65, 'x');

    struct Case {
        const char* endpoint;
        httplib::Params form;
        int code;
        const char* message;  // a part of the expected message
    };
    // Missing fields, unreadable numbers, repeated fields, unknown ids and forbidden text each
    // have their own message. 4294967297 is 2^32 + 1, so a conversion that dropped the upper bits
    // would take it for 1 instead of refusing it. The user codes with escaped bytes are not valid
    // UTF-8, and the one with a line break is valid text that is still refused.
    const Case cases[] = {
        {"getListing", {}, 400, "page is required"},
        {"getListing", {{"page", "two"}}, 400, "page must be a whole number"},
        {"getListing", {{"page", "0"}}, 400, "page must be a whole number"},
        {"getListing", {{"page", "1.5"}}, 400, "page must be a whole number"},
        {"getListing", {{"page", "99999999999999999999999"}}, 400, "page must be a whole number"},
        {"getListing", {{"page", "1"}, {"page", "2"}}, 400, "page is given more than once"},
        {"getCompletedGames", {{"page", "-1"}}, 400, "page must be a whole number"},
        {"getUserTicket", {{"game_id", game}}, 400, "user_code is required"},
        {"getUserTicket", {{"user_code", "u"}}, 400, "game_id is required"},
        {"getUserTicket", {{"game_id", "999"}, {"user_code", "u"}}, 404, "Game not found"},
        {"generateTicket",
         {{"game_id", " 1"}, {"user_code", "u"}},
         400,
         "game_id must be a whole number"},
        {"generateTicket",
         {{"game_id", "1e3"}, {"user_code", "u"}},
         400,
         "game_id must be a whole number"},
        {"generateTicket",
         {{"game_id", "4294967297"}, {"user_code", "u"}},
         400,
         "game_id must be a whole number"},
        {"generateTicket",
         {{"game_id", game}, {"user_code", longCode}},
         400,
         "user_code is too long"},
        {"generateTicket", {{"game_id", "999"}, {"user_code", "u"}}, 404, "Game not found"},
        {"generateTicket", {{"game_id", game}, {"user_code", "bad\xff"}}, 400, "not allowed"},
        {"generateTicket", {{"game_id", game}, {"user_code", "over\xC0\xAF"}}, 400, "not allowed"},
        {"getUserTicket",
         {{"game_id", game}, {"user_code", "sur\xED\xA0\x80"}},
         400,
         "not allowed"},
        {"generateTicket",
         {{"game_id", game}, {"user_code", "big\xF4\x90\x80\x80"}},
         400,
         "not allowed"},
        {"generateTicket", {{"game_id", game}, {"user_code", "two\nlines"}}, 400, "not allowed"},
        {"leaderBoard", {}, 400, "game_id is required"},
        {"leaderBoard", {{"game_id", game}, {"category", "jackpot"}}, 404, "Unknown category"},
        {"leaderBoard",
         {{"game_id", game}, {"category", std::string(65, 'c')}},
         400,
         "category is too long"},
    };
    for (const Case& c : cases) {
        const json reply = services.post(c.endpoint, c.form);
        // post() returns null when no response came and a discarded value when the body is not
        // JSON. Neither is an object, so the test stops here before it looks up fields.
        ASSERT_TRUE(reply.is_object()) << c.endpoint << " " << c.message;
        EXPECT_EQ(reply["status"], "failure") << c.endpoint << " " << c.message;
        EXPECT_EQ(reply["code"], c.code) << c.endpoint << " " << c.message;
        EXPECT_NE(reply["message"].get<std::string>().find(c.message), std::string::npos)
            << c.endpoint << ": " << reply["message"];
        EXPECT_TRUE(reply.contains("data")) << c.endpoint;
    }

    struct Route {
        const char* method;
        const char* path;
        int status;
    };
    // A known path with the wrong method gives 405 and an unknown path gives 404, both inside and
    // outside the API prefix.
    const Route routes[] = {{"GET", "/tambola_gamma/api/v1/getListing", 405},
                            {"POST", "/quiz/getQuestion", 405},
                            {"DELETE", "/tambola_gamma/api/v1/generateTicket", 405},
                            {"GET", "/tambola_gamma/api/v1/nothing", 404},
                            {"GET", "/nothing", 404}};
    for (const Route& r : routes) {
        // The request is built by hand so that one loop can send any method.
        httplib::Request request;
        request.method = r.method;
        request.path = r.path;
        auto res = services.client().send(request);
        ASSERT_TRUE(res) << r.path;
        EXPECT_EQ(res->status, r.status) << r.method << " " << r.path;
        EXPECT_EQ(json::parse(res->body, nullptr, false).value("status", ""), "failure") << r.path;
    }
    // The user code is also far over its own limit, which would give 400. Getting 413 shows that
    // the size of the body is judged before its fields.
    auto huge = services.client().Post("/tambola_gamma/api/v1/generateTicket",
                                       "game_id=" + game + "&user_code=" + std::string(20000, 'u'),
                                       "application/x-www-form-urlencoded");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);

    // Text that looks like SQL is only ever a value.
    const std::string sneaky = "x' OR '1'='1";
    EXPECT_EQ(services.post("generateTicket", {{"game_id", game}, {"user_code", sneaky}})["status"],
              "success");
    // The ticket belongs to the whole string, so its first character, taken as a user code, must
    // own nothing.
    EXPECT_TRUE(successData(services.post(
        "getUserTicket", {{"game_id", game}, {"user_code", "x"}}))["content"]["tickets"]
                    .empty());

    // Nothing above left a ticket or a participant behind, and the server still serves.
    const json listing = successData(services.post("getListing", {{"page", "1"}}));
    // The one participant is the oddly named user above; a bad request that had slipped through
    // would raise the count.
    EXPECT_EQ(listing["upcoming_games"][0]["total_participant_count"], 1);
    // Many of the refused requests used the code u, so a ticket left by one of them would show up
    // here.
    EXPECT_TRUE(successData(services.post(
        "getUserTicket", {{"game_id", game}, {"user_code", "u"}}))["content"]["tickets"]
                    .empty());
}

// Three-byte letters separate the two ways of counting: 22 letters are 66 bytes, already over 64
// if bytes were counted, and 64 letters are 192 bytes. Both must pass, and 65 letters must fail.
TEST(BadInput, UserCodesAreLimitedInCharactersNotBytes) {
    ServicesFixture services;
    // Three tickets leave room for the two successful requests, so the last one cannot be refused
    // because the game is full.
    const std::string game = std::to_string(services.createGame(3600, 3));
    auto letters = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "\u0915";  // Devanagari KA, three bytes
        return text;
    };
    for (int count : {22, 64})
        EXPECT_EQ(services.post("generateTicket",
                                {{"game_id", game}, {"user_code", letters(count)}})["status"],
                  "success")
            << count << " letters";
    EXPECT_EQ(
        services.post("generateTicket", {{"game_id", game}, {"user_code", letters(65)}})["message"],
        "user_code is too long");
}

TEST(BadInput, MultipartFormsAreReadLikeUrlEncodedOnes) {
    ServicesFixture services;
    const std::string game = std::to_string(services.createGame(3600));
    // The empty file name and content type make these plain fields rather than uploaded files.
    const httplib::MultipartFormDataItems form = {{"game_id", game, "", ""},
                                                  {"user_code", "m-1", "", ""}};
    auto res = services.client().Post("/tambola_gamma/api/v1/generateTicket", form);
    ASSERT_TRUE(res);
    EXPECT_EQ(successData(json::parse(res->body))["content"]["tickets"].size(), 1u);
}

}  // namespace
}  // namespace arcade::services::test
