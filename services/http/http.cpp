#include "services/http/http.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

namespace arcade::services {
namespace {

using nlohmann::json;

constexpr const char* kApi = "/tambola_gamma/api/v1/";
constexpr const char* kMedia = "/tambola_gamma/media/";
constexpr size_t kMaxBodyBytes = 16 * 1024;
constexpr size_t kMaxCategoryLength = 64;
constexpr int64_t kMaxPage = 1000000;
constexpr int64_t kMaxId = 2147483647;  // records carry ids as int32

void reply(httplib::Response& res, int code, const std::string& message, json data) {
    json envelope = {{"code", code},
                     {"status", code == 200 ? "success" : "failure"},
                     {"message", message},
                     {"data", std::move(data)}};
    // Stored text is checked on the way in; should malformed UTF-8 slip through all the
    // same, it is replaced rather than failing the whole reply.
    res.set_content(envelope.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json");
}

void replyResult(httplib::Response& res, const Result<json>& result, const json& emptyData,
                 const std::string& endpoint) {
    if (result) return reply(res, 200, "", *result);
    const Failure& failure = result.failure();
    if (failure.code >= 500) {
        std::fprintf(stderr, "arcade-services: %s failed: %s\n", endpoint.c_str(),
                     failure.message.c_str());
        return reply(res, failure.code, "Something went wrong, please try again", emptyData);
    }
    reply(res, failure.code, failure.message, emptyData);
}

// The form fields of a request: a URL-encoded body (or query), or a multipart body.
class Form {
public:
    explicit Form(const httplib::Request& req) : req_(req) {}

    // A field that is absent reads as empty; one given twice is refused.
    Result<std::string> text(const std::string& name, size_t maxLength) const {
        const size_t count = req_.get_param_value_count(name) + (req_.has_file(name) ? 1 : 0);
        if (count > 1) return Failure{400, name + " is given more than once"};
        std::string value = req_.has_param(name)  ? req_.get_param_value(name)
                            : req_.has_file(name) ? req_.get_file_value(name).content
                                                  : std::string();
        if (value.size() > maxLength) return Failure{400, name + " is too long"};
        return value;
    }

    Result<int64_t> integer(const std::string& name, int64_t lowest, int64_t highest) const {
        auto value = text(name, 32);
        if (!value) return value.failure();
        if (value->empty()) return Failure{400, name + " is required"};
        int64_t number = 0;
        const char* end = value->data() + value->size();
        auto [stop, error] = std::from_chars(value->data(), end, number);
        if (error != std::errc() || stop != end || number < lowest || number > highest)
            return Failure{400, name + " must be a whole number from " + std::to_string(lowest) +
                                    " to " + std::to_string(highest)};
        return number;
    }

private:
    const httplib::Request& req_;
};

bool isHostHeader(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char ch : host)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && !std::strchr(".-:[]", ch))
            return false;
    return true;
}

json questionRecord(const Question& q) {
    return {{"_id", q.id},
            {"lvl", q.level},
            {"que", q.text},
            {"ans", std::string(1, q.answer)},
            {"option",
             {{"A", q.options[0]}, {"B", q.options[1]}, {"C", q.options[2]}, {"D", q.options[3]}}}};
}

}  // namespace

struct HttpServer::Impl {
    const QuestionBank& questions;
    TambolaService& tambola;
    HttpOptions options;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    Impl(const QuestionBank& q, TambolaService& t, HttpOptions o)
        : questions(q), tambola(t), options(std::move(o)) {}

    std::string mediaBase(const httplib::Request& req) const {
        if (!options.publicUrl.empty()) return options.publicUrl + (kMedia + 1);
        const std::string host = req.get_header_value("Host");
        const std::string authority =
            isHostHeader(host) ? host : options.bind + ":" + std::to_string(port);
        return "http://" + authority + kMedia;
    }

    using Endpoint = std::function<Result<json>(const Form&, const httplib::Request&)>;

    void api(const std::string& name, json emptyData, Endpoint endpoint) {
        server.Post(kApi + name, [this, name, emptyData, endpoint](const httplib::Request& req,
                                                                   httplib::Response& res) {
            replyResult(res, endpoint(Form(req), req), emptyData, name);
        });
    }

    void routes() {
        server.Get("/quiz/getQuestion", [this](const httplib::Request&, httplib::Response& res) {
            json data = json::array();
            for (const Question& q : questions.setAt(tambola.now()))
                data.push_back(questionRecord(q));
            reply(res, 200, "", data);
        });

        api("downloadBallMedia", json::array(), [this](const Form&, const httplib::Request& req) {
            return tambola.downloadBallMedia(mediaBase(req));
        });
        api("getListing", json::object(), [this](const Form& form, const httplib::Request& req) {
            auto page = form.integer("page", 1, kMaxPage);
            if (!page) return Result<json>(page.failure());
            return tambola.getListing(static_cast<int>(*page), mediaBase(req));
        });
        api("getCompletedGames", json::object(),
            [this](const Form& form, const httplib::Request& req) {
                auto page = form.integer("page", 1, kMaxPage);
                if (!page) return Result<json>(page.failure());
                return tambola.getCompletedGames(static_cast<int>(*page), mediaBase(req));
            });
        api("getUserTicket", json::object(), [this](const Form& form, const httplib::Request&) {
            return withGameAndUser(form, [this](int64_t game, const std::string& user) {
                return tambola.getUserTicket(game, user);
            });
        });
        api("generateTicket", json::object(), [this](const Form& form, const httplib::Request&) {
            return withGameAndUser(form, [this](int64_t game, const std::string& user) {
                return tambola.generateTicket(game, user);
            });
        });
        api("leaderBoard", json::object(), [this](const Form& form, const httplib::Request&) {
            auto game = form.integer("game_id", 1, kMaxId);
            if (!game) return Result<json>(game.failure());
            auto category = form.text("category", kMaxCategoryLength);
            if (!category) return Result<json>(category.failure());
            return tambola.leaderBoard(*game, *category);
        });

        for (const auto& [path, dir] :
             {std::pair{"voice", options.voiceDir}, std::pair{"pictures", options.picturesDir}})
            if (!server.set_mount_point(std::string(kMedia) + path, dir.string()))
                std::fprintf(stderr, "arcade-services: %s does not exist; no %s are served\n",
                             dir.c_str(), path);

        // Whatever no route above takes: the wrong method on a known path, or no such path.
        auto fallback = [](const httplib::Request& req, httplib::Response& res) {
            const bool known = req.path == "/quiz/getQuestion" || req.path.rfind(kApi, 0) == 0;
            res.status = known ? 405 : 404;
            reply(res, res.status, known ? req.method + " is not allowed here" : "No such endpoint",
                  json::object());
        };
        server.Get(".*", fallback);
        server.Post(".*", fallback);
        server.Put(".*", fallback);
        server.Patch(".*", fallback);
        server.Delete(".*", fallback);
    }

    template <class Body>
    static Result<json> withGameAndUser(const Form& form, Body body) {
        auto game = form.integer("game_id", 1, kMaxId);
        if (!game) return game.failure();
        // Four bytes a character at most; the service counts the characters.
        auto user = form.text("user_code", 4 * TambolaService::kMaxUserCodeLength);
        if (!user) return user.failure();
        if (user->empty()) return Failure{400, "user_code is required"};
        return body(*game, *user);
    }
};

HttpServer::HttpServer(const QuestionBank& questions, TambolaService& tambola, HttpOptions options)
    : impl_(std::make_unique<Impl>(questions, tambola, std::move(options))) {}

HttpServer::~HttpServer() {
    stop();
}

Result<int> HttpServer::start() {
    Impl& s = *impl_;
    const int threads = std::max(1, s.options.threads);
    s.server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Headers and body go out in separate writes; without this, Nagle's algorithm holds
    // the body back until the client's delayed ACK (about 40 ms a reply).
    s.server.set_tcp_nodelay(true);
    s.server.set_keep_alive_max_count(1000);
    s.server.set_read_timeout(5, 0);
    s.server.set_payload_max_length(kMaxBodyBytes);
    s.server.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "arcade-services: %s threw: %s\n", req.path.c_str(), e.what());
            } catch (...) {
                std::fprintf(stderr, "arcade-services: %s threw\n", req.path.c_str());
            }
            res.status = 500;
            reply(res, 500, "Something went wrong, please try again", json::object());
        });
    // Our own socket options: the library's default sets SO_REUSEPORT, which would let a
    // second server bind the same port and silently take half of its connections.
    int listener = -1;
    s.server.set_socket_options([&listener](socket_t fd) {
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listener = fd;
    });
    s.routes();
    s.port = s.options.port == 0
                 ? s.server.bind_to_any_port(s.options.bind)
                 : (s.server.bind_to_port(s.options.bind, s.options.port) ? s.options.port : -1);
    if (s.port <= 0)
        return Failure{500,
                       "cannot listen on " + s.options.bind + ":" + std::to_string(s.options.port)};
    // The library listens with a backlog of 5, which drops connections when many clients
    // arrive at once; listening again on the bound socket only raises the backlog.
    ::listen(listener, SOMAXCONN);
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // stop() only reaches a server that is already running, so report ready only then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!s.server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (!s.server.is_running()) return Failure{500, "the HTTP server did not start"};
    return s.port;
}

void HttpServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->server.stop();
    impl_->thread.join();
}

}  // namespace arcade::services
