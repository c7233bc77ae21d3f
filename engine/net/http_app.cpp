/*
 * Gives each App one HttpClient, kept as an extension that registers its own polling when made.
 */
#include "engine/core/app.h"
#include "engine/net/http.h"

namespace engine::net {

namespace {

struct AppHttp {
    explicit AppHttp(App& app) {
        app.addFramePump([this] { client.poll(); });
    }
    HttpClient client;
};

}  // namespace

HttpClient& httpClient(App& app) {
    return app.extension<AppHttp>().client;
}

}  // namespace engine::net
