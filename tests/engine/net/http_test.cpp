/*
 * Drives HttpClient and its HttpCall handles through real requests to a TestServer on loopback. A
 * test gets a call from the client, then repeatedly polls that client through `finish` or
 * `pollUntil`, and reads status, body and error from the handle. The server answers on its own
 * thread, while the client's progress and its callbacks belong to the polling thread, so plain
 * local variables can record them. Tests about lifetime park a request on "/held" and destroy the
 * handle or the client while the answer is still outstanding. The remaining ones cover failure
 * texts, form encoding, binary bodies and decoding a body into engine assets.
 */
#include "engine/net/http.h"
#include "tests/support/ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/net/test_server.h"

namespace {

using engine::net::HttpCall;
using engine::net::HttpClient;
using engine::net::HttpResult;
using nettest::finish;
using nettest::pollUntil;
using nettest::TestServer;
using namespace std::chrono_literals;

TEST(http, GetDeliversTheBodyOnceDone) {
    TestServer server;
    HttpClient client;
    HttpCall call = client.get(server.url("/text"));
    int callbacks = 0;
    call.onDone([&](const HttpResult& result) {
        ++callbacks;
        EXPECT_EQ(result.body, "hello");
    });
    // However fast loopback answers, starting a request must not complete it: the callback above
    // is registered after `get` and would otherwise be missed.
    EXPECT_FALSE(call.isDone());
    ASSERT_TRUE(finish(client, call));
    EXPECT_EQ(call.error(), "");
    EXPECT_EQ(call.status(), 200);
    EXPECT_EQ(call.body(), "hello");
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(client.openCalls(), 0u);

    // An address without a scheme is an http address, even with one in its query.
    HttpCall bare = client.get(server.hostAndPath("/text?next=http://elsewhere"));
    ASSERT_TRUE(finish(client, bare));
    EXPECT_EQ(bare.error(), "");
    EXPECT_EQ(bare.body(), "hello");

    HttpCall probe = client.probe(server.url("/text"));
    ASSERT_TRUE(finish(client, probe));
    EXPECT_EQ(probe.error(), "");
    EXPECT_EQ(probe.body(), "");  // dropped as it arrived
}

TEST(http, FailuresAreErrorsWithText) {
    TestServer server;
    HttpClient client;
    const struct {
        std::string url;
        long status;
        // Matched as a substring. "onnect" and "imed out" leave out their first letter so that its
        // case does not matter.
        std::string errorPart;
        engine::net::HttpOptions options;
    } cases[] = {
        {server.url("/missing"), 404, "HTTP/1.1 404 Not Found", {}},
        {"http://127.0.0.1:" + std::to_string(testsupport::unusedLoopbackPort()) + "/",
         0,
         "onnect",
         {}},
        {"file:///etc/hostname", 0, "file", {}},
        {server.url("/to-file"), 302, "file", {}},  // redirects stay on http and https
        {server.url("/held"), 0, "imed out", {200ms}},
    };
    // A status of 0 means no response came back, as with the refused port or the 200 ms timeout on
    // "/held". The redirect keeps its 302 because a response did arrive before the file address
    // was refused.
    for (const auto& c : cases) {
        HttpCall call = client.get(c.url, c.options);
        ASSERT_TRUE(finish(client, call)) << c.url;
        EXPECT_EQ(call.status(), c.status) << c.url;
        EXPECT_NE(call.error().find(c.errorPart), std::string::npos)
            << c.url << ": " << call.error();
    }
    // An error status does not discard the page sent with it: the body stays readable beside the
    // error.
    HttpCall missing = client.get(server.url("/missing"));
    ASSERT_TRUE(finish(client, missing));
    EXPECT_EQ(missing.body(), "no such page");

    // A handle without a request counts as done, so a loop waiting for it ends at once and finds
    // an error rather than spinning.
    HttpCall none;
    EXPECT_TRUE(none.isDone());
    EXPECT_EQ(none.error(), "no request");
}

TEST(http, FormFieldsArriveEncodedAndInOrder) {
    TestServer server;
    HttpClient client;
    // The first value holds the characters that would break a form apart: the space becomes %20
    // (not a plus), & becomes %26 and = becomes %3D. The city's three UTF-8 bytes are escaped one
    // by one.
    HttpCall call = client.postForm(
        server.url("/echo"),
        {{"user_code", "u 1&2=3"}, {"page", "2"}, {"game_id", "7"}, {"city", "\xE0\xA4\xA6"}});
    ASSERT_TRUE(finish(client, call));
    EXPECT_EQ(call.error(), "");
    EXPECT_EQ(call.body(),
              "POST application/x-www-form-urlencoded\n"
              "user_code=u%201%262%3D3&page=2&game_id=7&city=%E0%A4%A6");

    HttpCall empty = client.postForm(server.url("/echo"), {});
    ASSERT_TRUE(finish(client, empty));
    EXPECT_EQ(empty.body(), "POST application/x-www-form-urlencoded\n");
}

TEST(http, BinaryBodyArrivesIntact) {
    TestServer server;
    HttpClient client;
    HttpCall call = client.get(server.url("/binary"));
    ASSERT_TRUE(finish(client, call));
    ASSERT_EQ(call.error(), "");
    EXPECT_EQ(call.body(), nettest::allBytes());
    // 1024 is four rounds of 256 values. Index 255 must read as 255, which a signed char could not
    // hold.
    ASSERT_EQ(call.bytes().size(), 1024u);
    EXPECT_EQ(call.bytes()[255], 255);
}

TEST(http, DestroyedCallNeverCallsBack) {
    TestServer server;
    HttpClient client;
    bool calledBack = false;
    {
        HttpCall held = client.get(server.url("/held"));
        held.onDone([&](const HttpResult&) { calledBack = true; });
        HttpCall moved = std::move(held);  // the request follows its handle
        // Waiting for the server's count ensures the handle dies with its request in flight, not
        // before it was sent.
        ASSERT_TRUE(pollUntil(client, [&] { return server.heldRequests() == 1; }));
        EXPECT_FALSE(moved.isDone());
    }
    EXPECT_EQ(client.openCalls(), 0u);
    server.release();
    // Once a later request to the same server is answered, the first answer has been sent too.
    HttpCall later = client.get(server.url("/text"));
    ASSERT_TRUE(finish(client, later));
    for (int i = 0; i < 10; ++i) client.poll();
    EXPECT_FALSE(calledBack);
}

TEST(http, ClosingTheClientEndsItsCalls) {
    TestServer server;
    bool calledBack = false;
    // Declared outside the block so that the handle outlives its client and can be asked what
    // became of the request.
    HttpCall call;
    {
        HttpClient client;
        call = client.get(server.url("/held"));
        call.onDone([&](const HttpResult&) { calledBack = true; });
        ASSERT_TRUE(pollUntil(client, [&] { return server.heldRequests() == 1; }));
    }
    EXPECT_TRUE(call.isDone());
    EXPECT_EQ(call.error(), "HTTP client closed");
    // Closing marks the call done with an error but stays silent, unlike a request that finishes
    // through polling.
    EXPECT_FALSE(calledBack);
}

TEST(http, BodiesBecomePicturesAndSoundClips) {
    TestServer server;
    HttpClient client;
    // Two RGBA pixels, opaque red and half-transparent blue. PNG is lossless, so the decoded bytes
    // must match exactly, alpha 128 included.
    engine::Texture texture{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}, {}};
    std::vector<std::uint8_t> png = engine::picture::encodePng(texture);
    server.setAsset({png.begin(), png.end()});
    HttpCall picture = client.get(server.url("/asset"));
    ASSERT_TRUE(finish(client, picture));
    auto decoded = engine::net::textureFromBody(picture.result());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.texture.rgba, texture.rgba);

    // 0.25 s of 8 kHz mono 8-bit silence.
    std::string wav =
        "RIFF" + std::string("\x2c\x08\x00\x00", 4) + "WAVEfmt " +
        std::string("\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0", 20) + "data" +
        std::string("\xd0\x07\0\0", 4) + std::string(2000, '\x80');
    server.setAsset(wav);
    HttpCall sound = client.get(server.url("/asset"));
    ASSERT_TRUE(finish(client, sound));
    auto clip = engine::net::soundClipFromBody(sound.result());
    ASSERT_TRUE(clip.ok()) << clip.error;
    EXPECT_EQ(clip.clip.format, engine::SoundFormat::wav);
    // 2000 one-byte samples at 8000 per second last 0.25 s.
    EXPECT_DOUBLE_EQ(clip.clip.durationSeconds, 0.25);
    EXPECT_EQ(clip.clip.bytes.size(), wav.size());

    HttpCall missing = client.get(server.url("/missing"));
    ASSERT_TRUE(finish(client, missing));
    // The request's own error has to come through. Trying to decode the 404 page would report a
    // broken picture or sound instead.
    EXPECT_EQ(engine::net::textureFromBody(missing.result()).error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(engine::net::soundClipFromBody(missing.result()).error, "HTTP/1.1 404 Not Found");
}

}  // namespace
