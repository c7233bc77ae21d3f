#include "services/http/http.h"

#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_map>
#include <vector>

#include "services/form/form.h"

namespace arcade::services {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using nlohmann::json;

constexpr std::string_view kApi = "/tambola_gamma/api/v1/";
constexpr std::string_view kMedia = "/tambola_gamma/media/";
constexpr std::string_view kQuestions = "/quiz/getQuestion";
constexpr size_t kMaxBodyBytes = 16 * 1024;
constexpr size_t kMaxHeaderBytes = 8 * 1024;
constexpr size_t kMaxCategoryLength = 64;
constexpr int64_t kMaxPage = 1000000;
constexpr int64_t kMaxId = 2147483647;  // records carry ids as int32
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);
constexpr auto kAcceptLogInterval = std::chrono::seconds(10);

using Text = std::shared_ptr<const std::string>;

// What a request is answered with: a text, or a media file.
struct Reply {
    Reply() = default;
    Reply(http::status status, Text text) : status(status), text(std::move(text)) {}

    http::status status = http::status::ok;
    Text text;
    std::filesystem::path file;
    std::string_view contentType = "application/json";
};

Text envelope(int code, const std::string& message, json data) {
    json body = {{"code", code},
                 {"status", code == 200 ? "success" : "failure"},
                 {"message", message},
                 {"data", std::move(data)}};
    // Stored text is checked on the way in; should malformed UTF-8 slip through all the
    // same, it is replaced rather than failing the whole reply.
    return std::make_shared<const std::string>(
        body.dump(-1, ' ', false, json::error_handler_t::replace));
}

// A refusal keeps HTTP 200 so the client shows its message; only our own faults say 500.
// The data moves into the reply: a ticket list is hundreds of values, not worth a copy.
Reply apiReply(Result<json> result, const json& emptyData, const std::string& endpoint) {
    if (result) return {http::status::ok, envelope(200, "", std::move(*result))};
    const Failure& failure = result.failure();
    if (failure.code >= 500) {
        std::fprintf(stderr, "arcade-services: %s failed: %s\n", endpoint.c_str(),
                     failure.message.c_str());
        return {http::status::ok,
                envelope(failure.code, "Something went wrong, please try again", emptyData)};
    }
    return {http::status::ok, envelope(failure.code, failure.message, emptyData)};
}

// Data written out already: the envelope around it as envelope() would dump it (members
// in name order: code, data, message, status).
Reply apiReply(Result<std::string> result, const std::string& endpoint) {
    if (!result) return apiReply(Result<json>(result.failure()), json::object(), endpoint);
    return {http::status::ok, std::make_shared<const std::string>(
                                  "{\"code\":200,\"data\":" + *result +
                                  ",\"message\":\"\",\"status\":\"success\"}")};
}

Reply errorReply(http::status status, const std::string& message) {
    return {status, envelope(static_cast<int>(status), message, json::object())};
}

bool isHostHeader(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    for (char ch : host)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && !std::strchr(".-:[]", ch))
            return false;
    return true;
}

// A media path below its folder: one or two names of letters, digits, '.', '-' and '_',
// none starting with a dot, so nothing outside the folder can be named.
bool isMediaPath(std::string_view path) {
    int names = 0;
    while (!path.empty()) {
        const size_t end = std::min(path.find('/'), path.size());
        const std::string_view name = path.substr(0, end);
        if (name.empty() || name.front() == '.' || ++names > 2) return false;
        for (char ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && !std::strchr(".-_", ch))
                return false;
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return names > 0;
}

std::string_view contentTypeOf(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".mp3") return "audio/mpeg";
    if (extension == ".png") return "image/png";
    return "application/octet-stream";
}

struct Target {
    std::string_view path;
    std::string_view query;
};

Target split(std::string_view target) {
    const size_t question = std::min(target.find('?'), target.size());
    return {target.substr(0, question), target.substr(std::min(question + 1, target.size()))};
}

bool isListing(std::string_view endpoint) {
    return endpoint == "getListing" || endpoint == "getCompletedGames";
}

std::string listingKey(std::string_view endpoint, int64_t page, const std::string& mediaBase) {
    return std::string(endpoint) + ' ' + std::to_string(page) + ' ' + mediaBase;
}

json questionRecord(const Question& q) {
    return {{"_id", q.id},
            {"lvl", q.level},
            {"que", q.text},
            {"ans", std::string(1, q.answer)},
            {"option",
             {{"A", q.options[0]}, {"B", q.options[1]}, {"C", q.options[2]}, {"D", q.options[3]}}}};
}

// Finished reply texts of the listing pages, kept while the service's listing generation
// stands: most requests are a page that did not change since the last one.
class ReplyCache {
public:
    Text find(const std::string& key, uint64_t generation) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != generation_) return nullptr;
        auto found = texts_.find(key);
        return found == texts_.end() ? nullptr : found->second;
    }

    // `generation` is the one read before the text was built: a change committed
    // meanwhile has a later one, and the text is dropped at the next look-up.
    void store(const std::string& key, uint64_t generation, Text text) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation < generation_) return;
        if (generation > generation_) {
            texts_.clear();
            generation_ = generation;
        }
        // Pages and Host headers are the client's to choose: the cache stays small.
        if (texts_.size() < kMaxEntries) texts_.emplace(key, std::move(text));
    }

private:
    static constexpr size_t kMaxEntries = 256;
    std::mutex mutex_;
    uint64_t generation_ = 0;
    std::unordered_map<std::string, Text> texts_;
};

}  // namespace

struct HttpServer::Impl {
    const QuestionBank& questions;
    TambolaService& tambola;
    HttpOptions options;
    int port = 0;
    ReplyCache listings;

    std::mutex connectionsMutex;
    std::unordered_map<std::string, int> connectionsByAddress;
    int connections = 0;
    std::chrono::steady_clock::time_point lastAcceptLog{};

    // One event loop a thread, each with its own share of the connections: no loop is
    // shared, so none takes a lock to hand out work. Declared after what their handlers
    // use, so they go first.
    std::vector<std::unique_ptr<net::io_context>> loops;
    size_t nextLoop = 0;
    tcp::acceptor acceptor{*loops.front()};
    net::steady_timer acceptBackoff{*loops.front()};
    std::vector<std::thread> ioThreads;
    // Requests that wait on the database run here, never on a connection's thread.
    std::optional<net::thread_pool> workers;
    // Tickets handed to the database's writer, whose replies are yet to be posted to a loop:
    // the loops must outlast them.
    std::mutex ticketsMutex;
    std::condition_variable ticketsSettled;
    int ticketsInFlight = 0;

    Impl(const QuestionBank& q, TambolaService& t, HttpOptions o)
        : questions(q), tambola(t), options(std::move(o)), loops(makeLoops(options.ioThreads)) {}

    static std::vector<std::unique_ptr<net::io_context>> makeLoops(int count) {
        std::vector<std::unique_ptr<net::io_context>> made;
        for (int i = 0; i < std::max(1, count); ++i)
            made.push_back(std::make_unique<net::io_context>(1));
        return made;
    }

    // ---- Connections -------------------------------------------------------------------

    // A connection's place in the caps, given back when the connection goes.
    class Slot {
    public:
        Slot(Impl& server, std::string address) : server_(server), address_(std::move(address)) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { server_.release(address_); }

    private:
        Impl& server_;
        std::string address_;
    };

    std::unique_ptr<Slot> admit(const tcp::socket& socket) {
        boost::system::error_code ec;
        const tcp::endpoint peer = socket.remote_endpoint(ec);
        if (ec) return nullptr;
        std::string address = peer.address().to_string();
        std::lock_guard<std::mutex> lock(connectionsMutex);
        int& fromAddress = connectionsByAddress[address];
        if (connections >= options.maxConnections ||
            fromAddress >= options.maxConnectionsPerAddress) {
            if (fromAddress == 0) connectionsByAddress.erase(address);
            return nullptr;
        }
        ++fromAddress;
        ++connections;
        return std::make_unique<Slot>(*this, std::move(address));
    }

    void release(const std::string& address) {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        --connections;
        if (--connectionsByAddress[address] == 0) connectionsByAddress.erase(address);
    }

    class Session;

    void accept();

    // Out of file descriptors: accepting again at once would spin, so wait a little and
    // say so now and then, serving the connections already open meanwhile.
    void backOff(const boost::system::error_code& ec) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastAcceptLog >= kAcceptLogInterval) {
            lastAcceptLog = now;
            std::fprintf(stderr, "arcade-services: cannot accept connections: %s\n",
                         ec.message().c_str());
        }
        acceptBackoff.expires_after(kAcceptBackoff);
        acceptBackoff.async_wait([this](boost::system::error_code waited) {
            if (!waited) accept();
        });
    }

    // ---- Requests ----------------------------------------------------------------------

    using Request = http::request<http::string_body>;

    std::string mediaBase(const Request& req) const {
        if (!options.publicUrl.empty())
            return options.publicUrl + std::string(kMedia.substr(1));
        const std::string_view host = req[http::field::host];
        const std::string authority =
            isHostHeader(host) ? std::string(host) : options.bind + ":" + std::to_string(port);
        return "http://" + authority + std::string(kMedia);
    }

    Reply handle(const Request& req) {
        const auto [path, query] = split(req.target());
        const bool get = req.method() == http::verb::get;
        const bool post = req.method() == http::verb::post;

        if (path == kQuestions && get) return questionSet(query);
        if (path.starts_with(kApi) && post) {
            auto form = Form::parse(query, req[http::field::content_type], req.body());
            if (!form) return apiReply(form.failure(), json::object(), std::string(path));
            if (auto reply = api(path.substr(kApi.size()), *form, req)) return *reply;
        }
        if (path.starts_with(kMedia) && get)
            if (auto reply = media(path.substr(kMedia.size()))) return *reply;
        // The wrong method on a known path, or no such path.
        if (path == kQuestions || path.starts_with(kApi))
            return errorReply(http::status::method_not_allowed,
                              std::string(req.method_string()) + " is not allowed here");
        return errorReply(http::status::not_found, "No such endpoint");
    }

    // `lang` picks the bank's language; none, or one the bank lacks, gets English.
    Reply questionSet(std::string_view query) {
        auto form = Form::parse(query, "", "");
        auto language = form ? form->text("lang", 16) : Result<std::string>(form.failure());
        if (!language) return apiReply(Result<json>(language.failure()), json::array(), "getQuestion");
        json data = json::array();
        for (const Question& q : questions.setAt(tambola.now(), *language))
            data.push_back(questionRecord(q));
        return {http::status::ok, envelope(200, "", data)};
    }

    std::optional<Reply> api(std::string_view name, const Form& form, const Request& req) {
        if (name == "downloadBallMedia")
            return apiReply(tambola.downloadBallMedia(mediaBase(req)), json::array(),
                            std::string(name));
        if (isListing(name)) return listing(name, form, req);
        if (name == "getUserTicket" || name == "generateTicket") {
            auto ticket = gameAndUser(form);
            if (!ticket) return apiReply(Result<std::string>(ticket.failure()), std::string(name));
            return apiReply(name == "generateTicket"
                                ? tambola.generateTicket(ticket->game, ticket->user)
                                : tambola.getUserTicket(ticket->game, ticket->user),
                            std::string(name));
        }
        if (name == "leaderBoard") {
            auto game = form.integer("game_id", 1, kMaxId);
            if (!game) return apiReply(game.failure(), json::object(), std::string(name));
            auto category = form.text("category", kMaxCategoryLength);
            if (!category) return apiReply(category.failure(), json::object(), std::string(name));
            return apiReply(tambola.leaderBoard(*game, *category), json::object(),
                            std::string(name));
        }
        return std::nullopt;
    }

    // Both listings, answered from the cache while nothing they show has changed.
    Reply listing(std::string_view name, const Form& form, const Request& req) {
        auto page = form.integer("page", 1, kMaxPage);
        if (!page) return apiReply(page.failure(), json::object(), std::string(name));
        const std::string base = mediaBase(req);
        const std::string key = listingKey(name, *page, base);
        const uint64_t generation = tambola.listingGeneration();
        if (Text cached = listings.find(key, generation)) return {http::status::ok, cached};
        const int number = static_cast<int>(*page);
        Result<json> data = name == "getListing" ? tambola.getListing(number, base)
                                                 : tambola.getCompletedGames(number, base);
        const bool found = data.ok();
        Reply reply = apiReply(std::move(data), json::object(), std::string(name));
        if (found) listings.store(key, generation, reply.text);
        return reply;
    }

    // The cached reply of a listing request, looked up without waiting for anything, so
    // the connection's own thread can answer it; null for every other request.
    Text cachedListing(const Request& req) {
        const auto [path, query] = split(req.target());
        if (req.method() != http::verb::post || !path.starts_with(kApi) ||
            !isListing(path.substr(kApi.size())))
            return nullptr;
        auto form = Form::parse(query, req[http::field::content_type], req.body());
        if (!form) return nullptr;
        auto page = form->integer("page", 1, kMaxPage);
        if (!page) return nullptr;
        return listings.find(listingKey(path.substr(kApi.size()), *page, mediaBase(req)),
                             tambola.listingGeneration());
    }

    struct TicketOf {
        int64_t game;
        std::string user;
    };

    static Result<TicketOf> gameAndUser(const Form& form) {
        auto game = form.integer("game_id", 1, kMaxId);
        if (!game) return game.failure();
        // Four bytes a character at most; the service counts the characters.
        auto user = form.text("user_code", 4 * TambolaService::kMaxUserCodeLength);
        if (!user) return user.failure();
        if (user->empty()) return Failure{400, "user_code is required"};
        return TicketOf{*game, std::move(*user)};
    }

    // A well-formed generateTicket goes from the connection's thread straight to the
    // database's writer, and `done` gets its outcome from there: no worker waits for the
    // commit, and the request passes two threads fewer. False for every other request,
    // malformed ones included, which the workers answer as ever.
    bool startTicket(const Request& req, std::function<void(TicketReply)> done) {
        const auto [path, query] = split(req.target());
        if (req.method() != http::verb::post || path.substr(0, kApi.size()) != kApi ||
            path.substr(kApi.size()) != "generateTicket")
            return false;
        auto form = Form::parse(query, req[http::field::content_type], req.body());
        if (!form) return false;
        auto ticket = gameAndUser(*form);
        if (!ticket) return false;
        {
            std::lock_guard<std::mutex> lock(ticketsMutex);
            ++ticketsInFlight;
        }
        tambola.generateTicketThen(ticket->game, ticket->user,
                                   [this, done = std::move(done)](TicketReply reply) {
                                       done(std::move(reply));
                                       std::lock_guard<std::mutex> lock(ticketsMutex);
                                       if (--ticketsInFlight == 0) ticketsSettled.notify_all();
                                   });
        return true;
    }

    std::optional<Reply> media(std::string_view path) {
        for (const auto& [folder, dir] : {std::pair{std::string_view("voice/"), &options.voiceDir},
                                          std::pair{std::string_view("pictures/"),
                                                    &options.picturesDir}}) {
            if (!path.starts_with(folder)) continue;
            const std::string_view name = path.substr(folder.size());
            if (!isMediaPath(name)) return std::nullopt;
            std::filesystem::path file = *dir / std::string(name);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
            Reply reply;
            reply.contentType = contentTypeOf(file);
            reply.file = std::move(file);
            return reply;
        }
        return std::nullopt;
    }
};

// One connection: reads a request within the deadline, answers it, and reads the next
// while the client keeps the connection alive.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Impl& server, std::unique_ptr<Slot> slot)
        : stream_(std::move(socket)), server_(server), slot_(std::move(slot)) {}

    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        parser_->body_limit(kMaxBodyBytes);
        stream_.expires_after(server_.options.requestDeadline);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             self->onRead(ec);
                         });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::body_limit)
            return refuse(http::status::payload_too_large, "The request is too large");
        const bool unreadable = ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
                                ec != http::error::end_of_stream && ec != http::error::partial_message;
        if (unreadable) return refuse(http::status::bad_request, "The request could not be read");
        if (ec) return close();  // gone, idle too long or too slow

        const Request& req = parser_->get();
        if (Text cached = server_.cachedListing(req))
            return answer({http::status::ok, std::move(cached)}, req.version(), req.keep_alive());
        // The reply is written out back on this connection's thread, not the writer's.
        const bool taking = server_.startTicket(req, [self = shared_from_this(), &req](
                                                         TicketReply ticket) {
            net::post(self->stream_.get_executor(), [self, &req, ticket = std::move(ticket)] {
                Reply reply =
                    guarded(req, [&] { return apiReply(ticket.text(), "generateTicket"); });
                self->answer(std::move(reply), req.version(), req.keep_alive());
            });
        });
        if (taking) return;
        // The request stays in the parser until the reply is written.
        net::post(*server_.workers, [self = shared_from_this(), &req] {
            Reply reply = self->run(req);
            net::post(self->stream_.get_executor(),
                      [self, &req, reply = std::move(reply)]() mutable {
                          self->answer(std::move(reply), req.version(), req.keep_alive());
                      });
        });
    }

    Reply run(const Request& req) {
        return guarded(req, [&] { return server_.handle(req); });
    }

    // A request that fails inside gets an error reply; the connection's thread and everyone
    // else's requests go on.
    template <class MakeReply>
    static Reply guarded(const Request& req, MakeReply&& makeReply) {
        try {
            return makeReply();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "arcade-services: %s threw: %s\n",
                         std::string(req.target()).c_str(), e.what());
            return errorReply(http::status::internal_server_error,
                              "Something went wrong, please try again");
        }
    }

    void refuse(http::status status, const std::string& message) {
        answer(errorReply(status, message), 11, false);
    }

    void answer(Reply reply, unsigned version, bool keepAlive) {
        if (!reply.file.empty()) {
            auto res = std::make_shared<http::response<http::file_body>>(reply.status, version);
            beast::error_code ec;
            res->body().open(reply.file.c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                res->set(http::field::content_type, reply.contentType);
                res->keep_alive(keepAlive);
                res->prepare_payload();
                return send(std::move(res));
            }
            reply = errorReply(http::status::not_found, "No such endpoint");
        }
        auto res = std::make_shared<http::response<http::span_body<const char>>>(
            std::piecewise_construct, std::make_tuple(reply.text->data(), reply.text->size()),
            std::make_tuple(reply.status, version));
        res->set(http::field::content_type, reply.contentType);
        res->keep_alive(keepAlive);
        res->prepare_payload();
        send(std::move(res), std::move(reply.text));
    }

    // `keep` holds what the body points into until the reply is written.
    template <class Response>
    void send(std::shared_ptr<Response> res, Text keep = nullptr) {
        stream_.expires_after(server_.options.requestDeadline);
        Response& message = *res;
        http::async_write(stream_, message,
                          [self = shared_from_this(), res = std::move(res),
                           keep = std::move(keep)](beast::error_code ec, size_t) {
                              if (ec || res->need_eof()) return self->close();
                              self->read();
                          });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    Impl& server_;
    std::unique_ptr<Slot> slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

void HttpServer::Impl::accept() {
    net::io_context& loop = *loops[nextLoop++ % loops.size()];
    acceptor.async_accept(loop, [this](boost::system::error_code ec,
                                                       tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
        if (ec == net::error::no_descriptors || ec.value() == ENFILE || ec == net::error::no_memory)
            return backOff(ec);
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            if (auto slot = admit(socket))
                std::make_shared<Session>(std::move(socket), *this, std::move(slot))->start();
        }
        accept();
    });
}

HttpServer::HttpServer(const QuestionBank& questions, TambolaService& tambola, HttpOptions options)
    : impl_(std::make_unique<Impl>(questions, tambola, std::move(options))) {}

HttpServer::~HttpServer() {
    stop();
}

Result<int> HttpServer::start() {
    Impl& s = *impl_;
    const std::string where = s.options.bind + ":" + std::to_string(s.options.port);
    for (const auto& [dir, what] : {std::pair{&s.options.voiceDir, "voice packs"},
                                    std::pair{&s.options.picturesDir, "pictures"}})
        if (!std::filesystem::is_directory(*dir))
            std::fprintf(stderr, "arcade-services: %s does not exist; no %s are served\n",
                         dir->c_str(), what);
    boost::system::error_code ec;
    tcp::resolver resolver(*s.loops.front());
    const auto found = resolver.resolve(s.options.bind, std::to_string(s.options.port),
                                        tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) return Failure{500, "cannot listen on " + where + ": " + ec.message()};
    const tcp::endpoint endpoint = found.begin()->endpoint();
    // Not SO_REUSEPORT: a second server on the same port would silently take half of the
    // connections.
    s.acceptor.open(endpoint.protocol(), ec);
    if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor.bind(endpoint, ec);
    if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return Failure{500, "cannot listen on " + where + ": " + ec.message()};
    s.port = s.acceptor.local_endpoint().port();
    s.workers.emplace(static_cast<size_t>(std::max(1, s.options.threads)));
    s.accept();
    for (auto& loop : s.loops) {
        // Kept running while it has no connection yet.
        s.ioThreads.emplace_back([&loop, work = net::make_work_guard(*loop)] { loop->run(); });
    }
    return s.port;
}

void HttpServer::stop() {
    Impl& s = *impl_;
    if (s.ioThreads.empty()) return;
    for (auto& loop : s.loops) loop->stop();
    for (std::thread& thread : s.ioThreads) thread.join();
    s.ioThreads.clear();
    // Requests being run finish; their replies go nowhere now.
    s.workers->join();
    std::unique_lock<std::mutex> lock(s.ticketsMutex);
    s.ticketsSettled.wait(lock, [&] { return s.ticketsInFlight == 0; });
    boost::system::error_code ignored;
    s.acceptor.close(ignored);
}

}  // namespace arcade::services
