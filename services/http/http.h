#pragma once
// The HTTP front of arcade-services: the question service (GET /quiz/getQuestion), the
// Tambola server (form POSTs under /tambola_gamma/api/v1/) and the media files its
// records point at (/tambola_gamma/media/voice/<presenter>/<n>.mp3, .../pictures/<name>).
//
// Event-driven: a connection costs a socket and a buffer, not a thread, so slow or idle
// clients cannot hold the threads that answer the others.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "relay/ops/metrics.h"
#include "services/quiz/quiz.h"
#include "services/tambola/tambola.h"

namespace arcade::services {

struct HttpOptions {
    std::string bind = "127.0.0.1";
    int port = 0;  // 0: any free port
    // Threads that run requests; one waiting on the database holds its thread meanwhile,
    // so this bounds the requests that wait together (and share a database commit).
    int threads = 64;
    std::filesystem::path voiceDir;     // the Tambola data folder's voice/
    std::filesystem::path picturesDir;  // banners and thumbnails
    // Public address of this server ending in '/', for media addresses in the records;
    // empty: taken from each request's Host header.
    std::string publicUrl;
    // Threads that read and write the connections (and answer cached listing pages).
    int ioThreads = 4;
    // From the moment a connection waits for a request until the whole request has been
    // read, and again for writing the reply: a client that sends slower is cut off. The
    // loops look for connections past their deadline every `deadlineSweep`, by `clock`
    // (empty: the steady clock; tests drive their own).
    std::chrono::milliseconds requestDeadline{10000};
    std::chrono::milliseconds deadlineSweep{1000};
    std::function<std::chrono::steady_clock::time_point()> clock = {};
    // Open connections from one source address, and in all. A source over its share is
    // closed at once; with all taken, a newcomer is let in and the connection idle longest
    // of the source holding the most is closed to make room.
    int maxConnectionsPerAddress = 128;
    int maxConnections = 8192;
    // Tickets one source address may take a minute (a burst of as many, then evenly); more
    // are refused with code 429. 0: no limit. Behind a proxy every client has its address.
    int ticketsPerMinutePerAddress = 60;
};

class HttpServer {
public:
    // The bank and the service must outlive the server. Question sets follow the
    // service's clock.
    HttpServer(const QuestionBank& questions, TambolaService& tambola, HttpOptions options);
    ~HttpServer();

    // Binds and serves on threads of its own; the bound port.
    Result<int> start();
    // Stops accepting, lets the requests being run finish, closes every connection and
    // joins the threads.
    void stop();

    // Names the requests (by endpoint and status class), their times and the tickets sold
    // in `registry`, which the server must outlive.
    void registerMetrics(relay::metrics::Registry& registry) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arcade::services
