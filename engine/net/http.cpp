/*
 * Runs HTTP requests on one curl multi handle per client, without blocking. A request starts in
 * Multi::start(), which puts a heap-allocated Transfer behind a curl easy handle and gives its
 * ownership to the returned HttpCall, while the client keeps a plain pointer in its open set. Each
 * poll() lets curl fill the transfers through onBody() and onHeader(), then ends the finished ones
 * in Multi::finish() and runs their callbacks. Destroying either side first works: a dying
 * HttpCall releases its transfer from the client, and a dying client detaches the calls still
 * open.
 */
#include "engine/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <unordered_set>

namespace engine::net {

namespace detail {

struct Multi;

// State shared by an HttpCall, its client and curl. The fields easy and owner and the membership
// in Multi::open change together: start() sets all three, release() clears them. Curl holds this
// address, so a Transfer stays where it was allocated and moving an HttpCall moves only the
// pointer.
struct Transfer {
    CURL* easy = nullptr;
    Multi* owner = nullptr;  // null once the transfer ended or its client closed
    bool done = false;
    bool keepBody = true;
    HttpResult result;
    std::string statusLine;  // of the last answer, after any redirects
    char errorText[CURL_ERROR_SIZE] = {};
    std::function<void(const HttpResult&)> callback;
};

}  // namespace detail

using detail::Transfer;

namespace {

// What result() returns for a call that has no transfer, such as a default-made or moved-from one.
const HttpResult noRequest{"no request", 0, {}};

// A scheme is a letter, then letters, digits, "+", "-" or ".", then "://".
bool hasScheme(std::string_view url) {
    std::size_t end = url.find("://");
    if (end == std::string_view::npos || end == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    return std::all_of(url.begin(), url.begin() + end, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

std::string withScheme(std::string_view url) {
    return hasScheme(url) ? std::string(url) : "http://" + std::string(url);
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    // A probe drops the data but still reports it as consumed below: curl aborts a transfer whose
    // write callback returns a smaller count.
    if (transfer->keepBody) transfer->result.body.append(data, size * count);
    return size * count;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    std::string_view line(data, size * count);
    // Curl passes header lines one at a time, those of redirect answers included, so each new
    // status line replaces the last.
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        static_cast<Transfer*>(context)->statusLine = line;
    }
    return size * count;
}

std::string formBody(CURL* easy, const FormFields& fields) {
    std::string body;
    auto append = [&](const std::string& text) {
        char* escaped = curl_easy_escape(easy, text.data(), static_cast<int>(text.size()));
        if (escaped) body += escaped;
        curl_free(escaped);
    };
    for (const auto& [name, value] : fields) {
        // Every pair adds at least its "=", so an empty body means the first pair even when that
        // pair's name is empty. The fields {"a b", "1&2"} and {"c", ""} give "a%20b=1%262&c=".
        if (!body.empty()) body += '&';
        append(name);
        body += '=';
        append(value);
    }
    return body;
}

void initialiseCurlOnce() {
    // A function-local static is initialised once, also when several clients are made, and must be
    // so before the first curl_multi_init().
    [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
}

// Keeps poll() from being re-entered from a completion callback, also when one throws.
struct PollGuard {
    explicit PollGuard(bool& flag) : flag(flag) {
        assert(!flag && "HttpClient::poll called from a completion callback");
        flag = true;
    }
    ~PollGuard() { flag = false; }
    bool& flag;
};

}  // namespace

// The curl multi handle and the transfers it drives.
struct detail::Multi {
    CURLM* handle = nullptr;
    // Not owning: each HttpCall owns its Transfer and takes it out of here before freeing it.
    std::unordered_set<Transfer*> open;
    bool polling = false;

    HttpCall start(std::string_view url, HttpOptions options,
                   const std::function<void(CURL*)>& configure, bool keepBody);
    void finish(Transfer& transfer, CURLcode code);
    void release(Transfer& transfer);
    static HttpCall failed(std::unique_ptr<Transfer> transfer, std::string error);
};

HttpCall detail::Multi::start(std::string_view url, HttpOptions options,
                              const std::function<void(CURL*)>& configure, bool keepBody) {
    auto transfer = std::make_unique<Transfer>();
    transfer->keepBody = keepBody;
    CURL* easy = curl_easy_init();
    // Failures to start also come back as an HttpCall, already done, so callers handle them like
    // any other failed request.
    if (!easy) return failed(std::move(transfer), "cannot start a request");
    const std::string address = withScheme(url);
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    // Lets poll() get from curl's easy handle back to the Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    // Keeps curl from using signals for timeouts, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Runs before the handle joins the multi handle, and only during this call, so it may capture
    // the caller's arguments by reference.
    configure(easy);
    if (curl_multi_add_handle(handle, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        return failed(std::move(transfer), "cannot start a request");
    }
    // Set only after curl accepted the handle. On the failure path above owner stays null, so
    // ~HttpCall() does not try to release a handle that was never added.
    transfer->easy = easy;
    transfer->owner = this;
    open.insert(transfer.get());
    return HttpCall(std::move(transfer));
}

HttpCall detail::Multi::failed(std::unique_ptr<Transfer> transfer, std::string error) {
    transfer->done = true;
    transfer->result.error = std::move(error);
    return HttpCall(std::move(transfer));
}

void detail::Multi::finish(Transfer& transfer, CURLcode code) {
    HttpResult& result = transfer.result;
    // Must precede release(), which frees the easy handle. The status is read even when the
    // transfer failed, for instance when it timed out partway through the body.
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &result.status);
    if (code != CURLE_OK) {
        // The error buffer has the more specific text but may be empty; curl's general text for
        // the code then stands in.
        result.error = transfer.errorText[0] ? transfer.errorText : curl_easy_strerror(code);
    } else if (result.status >= 400) {
        result.error = transfer.statusLine.empty() ? "HTTP " + std::to_string(result.status)
                                                   : transfer.statusLine;
    }
    release(transfer);
    transfer.done = true;
}

void detail::Multi::release(Transfer& transfer) {
    // Curl wants an easy handle removed from its multi handle before it is cleaned up.
    curl_multi_remove_handle(handle, transfer.easy);
    curl_easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
    transfer.owner = nullptr;
    open.erase(&transfer);
}

HttpClient::HttpClient() : multi_(std::make_unique<detail::Multi>()) {
    initialiseCurlOnce();
    multi_->handle = curl_multi_init();
}

HttpClient::~HttpClient() {
    // release() erases the transfer from the set, which is what ends this loop. The Transfer
    // itself lives on in its HttpCall, where owner is now null, so a call may outlive its client.
    while (!multi_->open.empty()) {
        Transfer& transfer = **multi_->open.begin();
        multi_->release(transfer);
        transfer.done = true;
        transfer.result.error = "HTTP client closed";
        transfer.callback = nullptr;
    }
    curl_multi_cleanup(multi_->handle);
}

HttpCall HttpClient::get(std::string_view url, HttpOptions options) {
    return multi_->start(
        url, options, [](CURL*) {}, true);
}

HttpCall HttpClient::postForm(std::string_view url, const FormFields& fields, HttpOptions options) {
    return multi_->start(
        url, options,
        [&](CURL* easy) {
            // The COPY variant makes curl take its own copy; the string built here is gone at the
            // end of the statement.
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, formBody(easy, fields).c_str());
        },
        true);
}

HttpCall HttpClient::probe(std::string_view url, HttpOptions options) {
    return multi_->start(
        url, options, [](CURL*) {}, false);
}

void HttpClient::poll() {
    PollGuard guard(multi_->polling);
    // Every frame polls; most frames have nothing in flight, and curl would still do its rounds.
    if (multi_->open.empty()) return;
    int running = 0;
    curl_multi_perform(multi_->handle, &running);
    int queued = 0;
    // A callback may start or destroy other calls; curl drops the queued message of a handle
    // that is removed, so each message read here belongs to a live transfer.
    while (CURLMsg* message = curl_multi_info_read(multi_->handle, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Copied out now because finish() frees the easy handle, after which the message can no
        // longer be read.
        const CURLcode code = message->data.result;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // Comes before the callback, so that isDone() is already true in there and destroying the
        // call finds no owner to release from.
        multi_->finish(*transfer, code);
        if (transfer->callback) {
            // Moved out first: the callback may destroy its own call.
            auto callback = std::move(transfer->callback);
            callback(transfer->result);
        }
    }
}

void HttpClient::wait(std::chrono::milliseconds limit) {
    if (multi_->open.empty()) return;
    // Only waits; data moves and callbacks run in the next poll().
    curl_multi_poll(multi_->handle, nullptr, 0, static_cast<int>(limit.count()), nullptr);
}

std::size_t HttpClient::openCalls() const {
    return multi_->open.size();
}

HttpCall::HttpCall() = default;
HttpCall::HttpCall(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpCall::HttpCall(HttpCall&&) noexcept = default;

HttpCall& HttpCall::operator=(HttpCall&& other) noexcept {
    if (this != &other) {
        // Takes the old transfer so that its destructor releases it from the client on leaving
        // this block. Assigning over transfer_ directly would free the Transfer while curl and the
        // open set still point to it.
        HttpCall dying(std::move(*this));
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

HttpCall::~HttpCall() {
    if (transfer_ && transfer_->owner) transfer_->owner->release(*transfer_);
}

bool HttpCall::isDone() const {
    return !transfer_ || transfer_->done;
}

const HttpResult& HttpCall::result() const {
    return transfer_ ? transfer_->result : noRequest;
}

std::span<const std::uint8_t> HttpCall::bytes() const {
    // The span views the call's own body, so it must not outlive the call; without a transfer it
    // is empty.
    const std::string& body = result().body;
    return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

void HttpCall::onDone(std::function<void(const HttpResult&)> callback) {
    if (isDone())
        callback(result());
    else
        transfer_->callback = std::move(callback);
}

picture::Decoded textureFromBody(const HttpResult& result) {
    // Error statuses count as well, so the body of a 404 page is never decoded as a picture.
    if (!result.error.empty()) return {{}, result.error};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.body.data());
    return picture::decode({bytes, result.body.size()});
}

sound::Probed soundClipFromBody(const HttpResult& result) {
    if (!result.error.empty()) return {{}, result.error};
    return sound::probe({result.body.begin(), result.body.end()});
}

}  // namespace engine::net
