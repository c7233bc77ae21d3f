#include "services/http/http.h"

#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_map>
#include <vector>

#include "services/form/form.h"
#include "services/http/rate.h"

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
constexpr std::string_view kEndpoints[] = {"downloadBallMedia", "getListing",
                                           "getCompletedGames", "getUserTicket",
                                           "generateTicket",    "leaderBoard"};
// The methods each kind of path answers, for a 405's Allow header.
constexpr std::string_view kReadable = "GET, HEAD";
constexpr std::string_view kFormPost = "POST";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

using Text = std::shared_ptr<const std::string>;

// What a request is answered with: a text, or a media file.
struct Reply {
    Reply() = default;
    Reply(http::status status, Text text) : status(status), text(std::move(text)) {}

    http::status status = http::status::ok;
    Text text;
    std::filesystem::path file;
    std::string_view contentType = "application/json";
    std::string_view allow;  // the methods a 405's path answers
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
    return {http::status::ok,
            std::make_shared<const std::string>("{\"code\":200,\"data\":" + *result +
                                                ",\"message\":\"\",\"status\":\"success\"}")};
}

Reply errorReply(http::status status, const std::string& message) {
    return {status, envelope(static_cast<int>(status), message, json::object())};
}

Reply notFound() {
    return errorReply(http::status::not_found, "No such endpoint");
}

Reply notAllowed(http::verb method, std::string_view allow) {
    Reply reply = errorReply(http::status::method_not_allowed,
                             std::string(http::to_string(method)) + " is not allowed here");
    reply.allow = allow;
    return reply;
}

bool isEndpoint(std::string_view name) {
    return std::find(std::begin(kEndpoints), std::end(kEndpoints), name) != std::end(kEndpoints);
}

// HEAD is answered as GET is, without the body (RFC 9110 section 9.3.2).
bool readsLikeGet(http::verb method) {
    return method == http::verb::get || method == http::verb::head;
}

// The Date header of every reply (RFC 9110 section 6.6.1), written out once a second. The
// names are spelled here rather than by strftime, whose names follow the locale.
std::string_view httpDate() {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    thread_local std::time_t written = -1;
    thread_local char text[32];
    const std::time_t now = std::time(nullptr);
    if (now != written) {
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                      utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                      utc.tm_sec);
        written = now;
    }
    return text;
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
    std::string_view authority;  // of an absolute-form target; empty for the origin form
    std::string_view path;
    std::string_view query;
};

// The origin form ("/path?query") or the absolute form ("http://host/path?query"), which a
// server must accept too (RFC 9112 section 3.2.2).
Target parseTarget(std::string_view target) {
    Target parsed;
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (target.size() < scheme.size() ||
            !beast::iequals(target.substr(0, scheme.size()), scheme))
            continue;
        target.remove_prefix(scheme.size());
        const size_t end = std::min(target.find_first_of("/?"), target.size());
        parsed.authority = target.substr(0, end);
        target.remove_prefix(end);
        break;
    }
    const size_t question = std::min(target.find('?'), target.size());
    parsed.path = target.substr(0, question);
    parsed.query = target.substr(std::min(question + 1, target.size()));
    return parsed;
}

// Why a request's framing cannot be trusted, or null. A Transfer-Encoding that does not end
// in chunked leaves the body's end unknown, and what follows could be read as a request of
// its own (RFC 9112 section 6.3); Host must be there once (section 3.2).
const char* framingFault(const http::request_parser<http::string_body>& parser) {
    const auto& req = parser.get();
    if (req.count(http::field::transfer_encoding) && !parser.chunked())
        return "A Transfer-Encoding must end in chunked";
    const size_t hosts = req.count(http::field::host);
    if (hosts > 1) return "The request names more than one Host";
    if (hosts == 0 && req.version() >= 11) return "The request names no Host";
    return nullptr;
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

// What the front counts for a metrics scrape: each endpoint's replies by status class and
// their times, from the request's header to its reply being sent.
class FrontMetrics {
public:
    FrontMetrics() {
        for (std::string_view name : kEndpoints) series_.emplace_back(std::string(name));
        for (const char* name : {"getQuestion", "media", "other"}) series_.emplace_back(name);
    }

    // The series of `path`: an endpoint's, the media files' or the rest's.
    size_t endpointOf(std::string_view path) const {
        std::string_view name = path;
        if (path == kQuestions)
            name = "getQuestion";
        else if (path.starts_with(kApi))
            name = path.substr(kApi.size());
        else if (path.starts_with(kMedia))
            name = "media";
        for (size_t i = 0; i + 1 < series_.size(); ++i)
            if (series_[i].endpoint == name) return i;
        return series_.size() - 1;
    }
    void replied(size_t endpoint, http::status status, std::chrono::steady_clock::duration took) {
        Series& series = series_.at(endpoint);
        const int kind = static_cast<int>(status) / 100;
        series.byStatus[std::clamp(kind, 2, 5) - 2].add();
        series.seconds.observe(std::chrono::duration<double>(took).count());
    }
    void ticketSold() { tickets_.add(); }

    void registerIn(relay::metrics::Registry& registry) const {
        static constexpr const char* kClasses[] = {"2xx", "3xx", "4xx", "5xx"};
        for (const Series& series : series_) {
            for (size_t i = 0; i < std::size(kClasses); ++i) {
                registry.add("arcade_services_http_requests_total",
                             "Requests answered, by endpoint and HTTP status class (refused "
                             "API input is a 200 with status failure).",
                             series.byStatus[i],
                             {{"endpoint", series.endpoint}, {"code", kClasses[i]}});
            }
        }
        for (const Series& series : series_) {
            registry.add("arcade_services_http_request_duration_seconds",
                         "From a request's header read to its reply being sent.", series.seconds,
                         {{"endpoint", series.endpoint}});
        }
        registry.add("arcade_services_tickets_sold_total", "Tambola tickets generated.", tickets_);
    }

private:
    struct Series {
        explicit Series(std::string name) : endpoint(std::move(name)) {}
        std::string endpoint;
        relay::metrics::Counter byStatus[4];
        relay::metrics::Histogram seconds{relay::metrics::latencyBounds()};
    };
    std::deque<Series> series_;  // stays in place: the registry reads it
    relay::metrics::Counter tickets_;
};

struct HttpServer::Impl {
    const QuestionBank& questions;
    TambolaService& tambola;
    HttpOptions options;
    int port = 0;
    ReplyCache listings;
    AddressRate ticketRate;
    FrontMetrics metrics;

    class Session;
    class Slot;
    // A connection waiting for its next request (or its first), which may be closed to
    // make room for a newcomer while all connections are taken.
    struct Waiting {
        Slot* slot;
        std::weak_ptr<Session> session;
    };
    struct Source {
        int open = 0;
        std::list<Waiting> waiting;  // oldest first
    };
    std::mutex connectionsMutex;
    std::unordered_map<std::string, Source> sources;
    int connections = 0;
    std::chrono::steady_clock::time_point lastAcceptLog{};

    // One event loop a thread, each with its own share of the connections: no loop is
    // shared, so none takes a lock to hand out work. A loop looks through its connections
    // now and then and closes those past their deadline, by the server's clock.
    struct Loop {
        net::io_context context{1};
        net::steady_timer sweep{context};
        std::vector<std::weak_ptr<Session>> sessions;  // touched on this loop's thread only
    };
    // Declared after what their handlers use, so they go first.
    std::vector<std::unique_ptr<Loop>> loops;
    size_t nextLoop = 0;
    tcp::acceptor acceptor{loops.front()->context};
    net::steady_timer acceptBackoff{loops.front()->context};
    std::vector<std::thread> ioThreads;
    // Requests that wait on the database run here, never on a connection's thread.
    std::optional<net::thread_pool> workers;
    // Tickets handed to the database's writer, whose replies are yet to be posted to a loop:
    // the loops must outlast them.
    std::mutex ticketsMutex;
    std::condition_variable ticketsSettled;
    int ticketsInFlight = 0;

    Impl(const QuestionBank& q, TambolaService& t, HttpOptions o)
        : questions(q),
          tambola(t),
          options(std::move(o)),
          ticketRate(options.ticketsPerMinutePerAddress),
          loops(makeLoops(options.ioThreads)) {}

    static std::vector<std::unique_ptr<Loop>> makeLoops(int count) {
        std::vector<std::unique_ptr<Loop>> made;
        for (int i = 0; i < std::max(1, count); ++i) made.push_back(std::make_unique<Loop>());
        return made;
    }

    std::chrono::steady_clock::time_point now() const {
        return options.clock ? options.clock() : std::chrono::steady_clock::now();
    }

    void sweepEvery(Loop& loop);

    // ---- Connections -------------------------------------------------------------------

    // A connection's place in the caps, given back when the connection goes.
    class Slot {
    public:
        Slot(Impl& server, std::string address) : server_(server), address_(std::move(address)) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { server_.release(*this); }

        const std::string& address() const { return address_; }
        // Set while the connection waits for a request; guarded by connectionsMutex.
        std::optional<std::list<Waiting>::iterator> waitingAt;

    private:
        Impl& server_;
        std::string address_;
    };

    std::unique_ptr<Slot> admit(const tcp::socket& socket);
    std::shared_ptr<Session> takeIdleConnection(const std::string& newcomer);

    void release(Slot& slot) {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        Source& source = sources[slot.address()];
        unlink(source, slot);
        --connections;
        if (--source.open == 0) sources.erase(slot.address());
    }

    void startedWaiting(Slot& slot, std::weak_ptr<Session> session) {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        if (slot.waitingAt) return;
        auto& waiting = sources[slot.address()].waiting;
        slot.waitingAt = waiting.insert(waiting.end(), {&slot, std::move(session)});
    }

    void stoppedWaiting(Slot& slot) {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        unlink(sources[slot.address()], slot);
    }

    static void unlink(Source& source, Slot& slot) {
        if (!slot.waitingAt) return;
        source.waiting.erase(*slot.waitingAt);
        slot.waitingAt.reset();
    }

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

    // Where the media folder is reached: the public address, or the authority the client
    // named (an absolute-form target's, else Host).
    std::string mediaBase(const Request& req, const Target& target) const {
        if (!options.publicUrl.empty()) return options.publicUrl + std::string(kMedia.substr(1));
        const std::string_view named =
            target.authority.empty() ? req[http::field::host] : target.authority;
        const std::string authority =
            isHostHeader(named) ? std::string(named) : options.bind + ":" + std::to_string(port);
        return "http://" + authority + std::string(kMedia);
    }

    // Every path answers the methods it knows, and a 405 that names them otherwise; a
    // path that names nothing is a 404 whatever the method.
    Reply handle(const Request& req, const Target& target) {
        const std::string_view path = target.path;
        if (path == kQuestions)
            return readsLikeGet(req.method()) ? questionSet(target.query)
                                              : notAllowed(req.method(), kReadable);
        if (path.starts_with(kApi)) {
            const std::string_view name = path.substr(kApi.size());
            if (!isEndpoint(name)) return notFound();
            if (req.method() != http::verb::post) return notAllowed(req.method(), kFormPost);
            auto form = Form::parse(target.query, req[http::field::content_type], req.body());
            if (!form) return apiReply(form.failure(), json::object(), std::string(path));
            return api(name, *form, req, target);
        }
        if (path.starts_with(kMedia)) {
            auto reply = media(path.substr(kMedia.size()));
            if (!reply) return notFound();
            return readsLikeGet(req.method()) ? *reply : notAllowed(req.method(), kReadable);
        }
        return notFound();
    }

    // `lang` picks the bank's language; none, or one the bank lacks, gets English.
    Reply questionSet(std::string_view query) {
        auto form = Form::parse(query, "", "");
        auto language = form ? form->text("lang", 16) : Result<std::string>(form.failure());
        if (!language)
            return apiReply(Result<json>(language.failure()), json::array(), "getQuestion");
        json data = json::array();
        for (const Question& q : questions.setAt(tambola.now(), *language))
            data.push_back(questionRecord(q));
        return {http::status::ok, envelope(200, "", data)};
    }

    Reply api(std::string_view name, const Form& form, const Request& req, const Target& target) {
        if (name == "downloadBallMedia")
            return apiReply(tambola.downloadBallMedia(mediaBase(req, target)), json::array(),
                            std::string(name));
        if (isListing(name)) return listing(name, form, mediaBase(req, target));
        if (name == "getUserTicket" || name == "generateTicket") {
            auto ticket = gameAndUser(form);
            if (!ticket) return apiReply(Result<std::string>(ticket.failure()), std::string(name));
            if (name != "generateTicket")
                return apiReply(tambola.getUserTicket(ticket->game, ticket->user),
                                std::string(name));
            auto sold = tambola.generateTicket(ticket->game, ticket->user);
            if (sold) metrics.ticketSold();
            return apiReply(std::move(sold), std::string(name));
        }
        auto game = form.integer("game_id", 1, kMaxId);
        if (!game) return apiReply(game.failure(), json::object(), std::string(name));
        auto category = form.text("category", kMaxCategoryLength);
        if (!category) return apiReply(category.failure(), json::object(), std::string(name));
        return apiReply(tambola.leaderBoard(*game, *category), json::object(), std::string(name));
    }

    // Both listings, answered from the cache while nothing they show has changed.
    Reply listing(std::string_view name, const Form& form, const std::string& base) {
        auto page = form.integer("page", 1, kMaxPage);
        if (!page) return apiReply(page.failure(), json::object(), std::string(name));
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
    Text cachedListing(const Request& req, const Target& target) {
        if (req.method() != http::verb::post || !target.path.starts_with(kApi) ||
            !isListing(target.path.substr(kApi.size())))
            return nullptr;
        auto form = Form::parse(target.query, req[http::field::content_type], req.body());
        if (!form) return nullptr;
        auto page = form->integer("page", 1, kMaxPage);
        if (!page) return nullptr;
        return listings.find(
            listingKey(target.path.substr(kApi.size()), *page, mediaBase(req, target)),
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
    // malformed ones included, which the workers answer as ever. Every ticket is stored
    // for good, so one address takes them at a bounded rate, whatever user codes it names.
    bool startTicket(const Request& req, const Target& target, const std::string& address,
                     std::function<void(TicketReply)> done) {
        if (req.method() != http::verb::post || target.path.substr(0, kApi.size()) != kApi ||
            target.path.substr(kApi.size()) != "generateTicket")
            return false;
        auto form = Form::parse(target.query, req[http::field::content_type], req.body());
        if (!form) return false;
        auto ticket = gameAndUser(*form);
        if (!ticket) return false;
        if (!ticketRate.take(address, tambola.now())) {
            done(TicketReply(Failure{429,
                                     "Too many tickets from your network, please try "
                                     "again in a minute"}));
            return true;
        }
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
        for (const auto& [folder, dir] :
             {std::pair{std::string_view("voice/"), &options.voiceDir},
              std::pair{std::string_view("pictures/"), &options.picturesDir}}) {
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

// How a reply goes out: what the request it answers asked for.
struct Framing {
    unsigned version = 11;
    bool keepAlive = false;
    bool head = false;  // headers only
};

// One connection: reads a request within the deadline, answers it, and reads the next
// while the client keeps the connection alive.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Impl& server, std::unique_ptr<Slot> slot, Loop& loop)
        : socket_(std::move(socket)), server_(server), slot_(std::move(slot)), loop_(loop) {}

    // Counted as waiting, and its deadline running, from here on, before the next
    // connection is accepted: the longest waiting is the first to make room.
    void start() {
        deadline_ = server_.now() + server_.options.requestDeadline;
        server_.startedWaiting(*slot_, weak_from_this());
        net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
            self->loop_.sessions.push_back(self);
            self->read();
        });
    }

    // Closes the connection once its deadline has passed; on its own loop's thread.
    void expireBy(std::chrono::steady_clock::time_point now) {
        if (deadline_ > now) return;
        deadline_ = kNever;
        close();
    }

    // Closes the connection unless a request has begun on it meanwhile.
    void evict() {
        net::post(socket_.get_executor(), [self = shared_from_this()] {
            if (self->waiting_) self->close();
        });
    }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        parser_->body_limit(kMaxBodyBytes);
        waiting_ = true;
        server_.startedWaiting(*slot_, weak_from_this());  // a kept-alive one again
        http::async_read_header(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        waiting_ = false;
        server_.stoppedWaiting(*slot_);
        started_ = std::chrono::steady_clock::now();
        endpoint_ = server_.metrics.endpointOf("");
        if (ec) return failed(ec);
        if (const char* fault = framingFault(*parser_))
            return refuse(http::status::bad_request, fault);
        const Request& req = parser_->get();
        // A client that asks first is told to send its body (RFC 9110 section 10.1.1);
        // one that would be refused hears so before sending it.
        const bool asks = req.version() >= 11 && !parser_->is_done() &&
                          beast::iequals(req[http::field::expect], "100-continue");
        if (!asks) return readBody();
        net::async_write(socket_, net::buffer(kContinue),
                         [self = shared_from_this()](beast::error_code wrote, size_t) {
                             if (wrote) return self->close();
                             self->readBody();
                         });
    }

    void readBody() {
        http::async_read(socket_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) return self->failed(ec);
                             self->onRequest();
                         });
    }

    void failed(beast::error_code ec) {
        if (ec == http::error::body_limit)
            return refuse(http::status::payload_too_large, "The request is too large");
        if (ec == http::error::header_limit) {
            // The request line never ended within the limit: it is the target that is long.
            if (parser_->get().target().empty())
                return refuse(http::status::uri_too_long, "The request's address is too long");
            return refuse(http::status::request_header_fields_too_large,
                          "The request's headers are too large");
        }
        const bool unreadable =
            ec.category() == http::make_error_code(http::error::bad_target).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message;
        if (unreadable) return refuse(http::status::bad_request, "The request could not be read");
        close();  // gone, idle too long or too slow
    }

    void onRequest() {
        deadline_ = kNever;  // until its reply is written: the server's time, not the client's
        const Request& req = parser_->get();
        const Target target = parseTarget(req.target());
        endpoint_ = server_.metrics.endpointOf(target.path);
        const Framing framing{req.version(), req.keep_alive(), req.method() == http::verb::head};
        if (Text cached = server_.cachedListing(req, target))
            return answer({http::status::ok, std::move(cached)}, framing);
        // The reply is written out back on this connection's thread, not the writer's.
        const bool taking = server_.startTicket(
            req, target, slot_->address(),
            [self = shared_from_this(), framing](TicketReply ticket) {
                net::post(self->socket_.get_executor(),
                          [self, framing, ticket = std::move(ticket)] {
                              Reply reply = guarded(self->parser_->get(), [&] {
                                  auto sold = ticket.text();
                                  if (sold) self->server_.metrics.ticketSold();
                                  return apiReply(std::move(sold), "generateTicket");
                              });
                              self->answer(std::move(reply), framing);
                          });
            });
        if (taking) return;
        // The request stays in the parser until the reply is written.
        net::post(*server_.workers, [self = shared_from_this(), &req, target, framing] {
            Reply reply = guarded(req, [&] { return self->server_.handle(req, target); });
            net::post(self->socket_.get_executor(),
                      [self, framing, reply = std::move(reply)]() mutable {
                          self->answer(std::move(reply), framing);
                      });
        });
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

    // Refused before it was read to its end: the rest of the connection cannot be trusted
    // to start where the next request does, so it is closed.
    void refuse(http::status status, const std::string& message) {
        answer(errorReply(status, message), {11, false, false});
    }

    void answer(Reply reply, Framing framing) {
        server_.metrics.replied(endpoint_, reply.status,
                                std::chrono::steady_clock::now() - started_);
        if (!reply.file.empty()) {
            http::response<http::file_body> res(reply.status, framing.version);
            beast::error_code ec;
            res.body().open(reply.file.c_str(), beast::file_mode::scan, ec);
            if (!ec) return send(std::move(res), reply, framing);
            reply = notFound();
        }
        http::response<http::span_body<const char>> res(
            std::piecewise_construct, std::make_tuple(reply.text->data(), reply.text->size()),
            std::make_tuple(reply.status, framing.version));
        send(std::move(res), reply, framing);
    }

    // A HEAD request gets the headers the body would have had, Content-Length included.
    template <class Body>
    void send(http::response<Body> res, const Reply& reply, Framing framing) {
        res.set(http::field::content_type, reply.contentType);
        res.set(http::field::date, httpDate());
        if (!reply.allow.empty()) res.set(http::field::allow, reply.allow);
        res.keep_alive(framing.keepAlive);
        res.prepare_payload();
        if (framing.head)
            return write(std::make_shared<http::response<http::empty_body>>(std::move(res.base())));
        write(std::make_shared<http::response<Body>>(std::move(res)), reply.text);
    }

    // `keep` holds what the body points into until the reply is written.
    template <class Response>
    void write(std::shared_ptr<Response> res, Text keep = nullptr) {
        deadline_ = server_.now() + server_.options.requestDeadline;
        Response& message = *res;
        http::async_write(socket_, message,
                          [self = shared_from_this(), res = std::move(res), keep = std::move(keep)](
                              beast::error_code ec, size_t) {
                              if (ec || res->need_eof()) return self->close();
                              self->deadline_ =
                                  self->server_.now() + self->server_.options.requestDeadline;
                              self->read();
                          });
    }

    void close() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        socket_.close(ignored);
    }

    static constexpr auto kNever = std::chrono::steady_clock::time_point::max();

    tcp::socket socket_;
    Impl& server_;
    std::unique_ptr<Slot> slot_;
    Loop& loop_;
    std::chrono::steady_clock::time_point deadline_ = kNever;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool waiting_ = true;  // for a request to begin; touched on this connection's thread only
    // The request being answered, for the metrics: since when, and its endpoint's series.
    std::chrono::steady_clock::time_point started_;
    size_t endpoint_ = 0;
};

std::unique_ptr<HttpServer::Impl::Slot> HttpServer::Impl::admit(const tcp::socket& socket) {
    boost::system::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return nullptr;
    std::string address = peer.address().to_string();
    std::shared_ptr<Session> idle;  // let go of outside the lock: its end releases a slot
    std::lock_guard<std::mutex> lock(connectionsMutex);
    Source& from = sources[address];
    const bool room =
        from.open < options.maxConnectionsPerAddress &&
        (connections < options.maxConnections || (idle = takeIdleConnection(address)));
    if (!room) {
        if (from.open == 0) sources.erase(address);
        return nullptr;
    }
    if (idle) idle->evict();
    ++from.open;
    ++connections;
    return std::make_unique<Slot>(*this, std::move(address));
}

// All connections are taken: the one waiting longest for a request, of the source that
// holds the most, makes room (the newcomer's own are not counted). Nobody's request is cut
// off, only a connection kept idle; until it is closed the count stands one above the cap.
std::shared_ptr<HttpServer::Impl::Session> HttpServer::Impl::takeIdleConnection(
    const std::string& newcomer) {
    Source* fullest = nullptr;
    for (auto& [address, source] : sources)
        if (address != newcomer && !source.waiting.empty() &&
            (!fullest || source.open > fullest->open))
            fullest = &source;
    if (!fullest) return nullptr;
    Waiting oldest = fullest->waiting.front();
    fullest->waiting.pop_front();
    oldest.slot->waitingAt.reset();
    return oldest.session.lock();
}

void HttpServer::Impl::sweepEvery(Loop& loop) {
    loop.sweep.expires_after(options.deadlineSweep);
    loop.sweep.async_wait([this, &loop](boost::system::error_code ec) {
        if (ec) return;
        const auto moment = now();
        std::erase_if(loop.sessions, [&](const std::weak_ptr<Session>& held) {
            const std::shared_ptr<Session> session = held.lock();
            if (session) session->expireBy(moment);
            return !session;
        });
        sweepEvery(loop);
    });
}

void HttpServer::Impl::accept() {
    Loop& loop = *loops[nextLoop++ % loops.size()];
    acceptor.async_accept(loop.context, [this, &loop](boost::system::error_code ec,
                                                      tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
        if (ec == net::error::no_descriptors || ec.value() == ENFILE || ec == net::error::no_memory)
            return backOff(ec);
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            if (auto slot = admit(socket))
                std::make_shared<Session>(std::move(socket), *this, std::move(slot), loop)->start();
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
    tcp::resolver resolver(s.loops.front()->context);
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
        s.sweepEvery(*loop);
        s.ioThreads.emplace_back(
            [&loop, work = net::make_work_guard(loop->context)] { loop->context.run(); });
    }
    return s.port;
}

void HttpServer::stop() {
    Impl& s = *impl_;
    if (s.ioThreads.empty()) return;
    for (auto& loop : s.loops) loop->context.stop();
    for (std::thread& thread : s.ioThreads) thread.join();
    s.ioThreads.clear();
    // Requests being run finish; their replies go nowhere now.
    s.workers->join();
    std::unique_lock<std::mutex> lock(s.ticketsMutex);
    s.ticketsSettled.wait(lock, [&] { return s.ticketsInFlight == 0; });
    boost::system::error_code ignored;
    s.acceptor.close(ignored);
}

void HttpServer::registerMetrics(relay::metrics::Registry& registry) const {
    impl_->metrics.registerIn(registry);
}

}  // namespace arcade::services
