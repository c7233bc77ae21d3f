#pragma once
// The HTTP front of arcade-services: the question service (GET /quiz/getQuestion), the
// Tambola server (form POSTs under /tambola_gamma/api/v1/) and the media files its
// records point at (/tambola_gamma/media/voice/<presenter>/<n>.mp3, .../pictures/<name>).
#include <filesystem>
#include <memory>
#include <string>

#include "services/quiz/quiz.h"
#include "services/tambola/tambola.h"

namespace arcade::services {

struct HttpOptions {
    std::string bind = "127.0.0.1";
    int port = 0;  // 0: any free port
    // Worker threads. A keep-alive connection holds one while it is open, so this bounds
    // the clients served at once.
    int threads = 128;
    std::filesystem::path voiceDir;     // the Tambola data folder's voice/
    std::filesystem::path picturesDir;  // banners and thumbnails
    // Public address of this server ending in '/', for media addresses in the records;
    // empty: taken from each request's Host header.
    std::string publicUrl;
};

class HttpServer {
public:
    // The bank and the service must outlive the server. Question sets follow the
    // service's clock.
    HttpServer(const QuestionBank& questions, TambolaService& tambola, HttpOptions options);
    ~HttpServer();

    // Binds and serves on a thread of its own; the bound port.
    Result<int> start();
    // Stops accepting, finishes the requests in flight and joins the thread.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace arcade::services
