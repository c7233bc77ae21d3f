/*
 * Carries the plumbing the screens share: the lookup of the App's context, the intake of relayed
 * live data, and one coroutine that takes a server request from an optional internet probe to a
 * checked reply. A request goes through probe, POST, JSON parse and status check in that order,
 * and its success callback runs only once they have passed. Live data takes its own path: text
 * sent to a named object is parsed into a record and emitted to the listeners. Launcher and
 * utility are reached through their instance pointers, with a fallback when these are null.
 */
#include "tambola/core/utility.h"

#include <chrono>

#include "shell/launch/launch.h"

namespace tambola {

UnixSeconds TambolaContext::now() const {
    if (clock) return clock();
    using namespace std::chrono;
    // Converting to duration<double> keeps the fraction of a second that whole seconds would cut
    // off.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

TambolaContext& context(engine::App& app) {
    return app.extension<TambolaContext>();
}

// Being static, it has no component to ask for its App and takes the current one; without one the
// key is dropped.
void tambola_utility::OnTambolaUI(std::string_view key) {
    engine::App* app = engine::App::current();
    if (!app) return;
    context(*app).onTambolaUI.emit(std::string(key));
}

void tambola_utility::awake() {
    instance = this;
    // The host addresses the relayed live data to this name.
    gameObject().setName("GS");
    registerMessage("orbo_MQTTDataGrabber",
                    [this](const std::string& data) { orbo_MQTTDataGrabber(data); });
}

void tambola_utility::orbo_MQTTDataGrabber(const std::string& data) {
    app().log().info("orbo_MQTTDataGrabber: " + data);
    const auto message = engine::json::parseRecord<liveMessage>(data);
    if (!message.ok()) {
        app().log().warning("live data that is not a JSON object was dropped: " + message.error);
        return;
    }
    // Emitted whatever the message's type, so a listener has to check type and game_id itself
    // before it uses the other fields.
    onLiveData.emit(message.value);
}

std::string userCode() {
    shell::game_utility* launcher = shell::game_utility::Inst;
    return launcher ? launcher->_tambolaData.user_code : std::string();
}

void toast(std::string_view text) {
    if (shell::game_utility* launcher = shell::game_utility::Inst) launcher->ShowToastMsg(text, 2);
}

namespace {

engine::net::HttpCall probeInternet(engine::App& app) {
    shell::game_utility* launcher = shell::game_utility::Inst;
    return engine::net::httpClient(app).probe(launcher ? launcher->_internetCheckUrl
                                                       : std::string());
}

}  // namespace

engine::Routine checkInternetConnection(engine::App& app, std::function<void(bool)> action) {
    engine::net::HttpCall call = probeInternet(app);
    co_await call;
    // Reached means the call ended without an error; the page's content is not looked at.
    action(call.error().empty());
}

namespace {

std::string endpointUrl(std::string_view endpoint) {
    tambola_utility* utility = tambola_utility::instance;
    return (utility ? utility->baseUrl : std::string()) + std::string(endpoint);
}

}  // namespace

namespace {

// The style comes in by its fields: GCC 12 frees an aggregate parameter of a coroutine twice.
engine::Routine request(engine::App& app, std::string endpoint, engine::net::FormFields form,
                        bool checkInternet, bool quiet, std::string logPrefix, bool keepPreloader,
                        std::function<void(const engine::json::Node&)> onSuccess) {
    if (checkInternet) {
        engine::net::HttpCall probe = probeInternet(app);
        co_await probe;
        if (!probe.error().empty()) {
            openNetworkAlert();
            hidePreloader();
            co_return;
        }
    }
    // The call dies with this routine, which releases the request whatever happens below.
    engine::net::HttpCall call = engine::net::httpClient(app).postForm(endpointUrl(endpoint), form);
    co_await call;
    // Hidden before onSuccess runs, so a preloader that the callback shows for its next step stays
    // up.
    if (!keepPreloader) hidePreloader();
    if (!call.error().empty()) {
        if (quiet) {
            app.log().info("Error : " + call.error());
        } else {
            toast(call.error());
        }
        co_return;
    }
    const auto root = engine::json::parse(call.body());
    if (!root.ok() || root.value.kind() != engine::json::Kind::object) {
        app.log().warning(endpoint + ": a reply that is not a JSON object: " + root.error);
        co_return;
    }
    if (!logPrefix.empty()) app.log().info(logPrefix + root.value.pretty());
    if (root.value["status"].text() != "success") {
        if (!quiet) toast(root.value["message"].text());
        co_return;
    }
    onSuccess(root.value);
}

}  // namespace

// Takes the style apart into single arguments. The routine's frame then owns its strings, form and
// callback, while app is held by reference and must outlive the routine.
engine::Routine postRequest(engine::App& app, std::string endpoint, engine::net::FormFields form,
                            RequestStyle style,
                            std::function<void(const engine::json::Node&)> onSuccess) {
    return request(app, std::move(endpoint), std::move(form), style.checkInternet, style.quiet,
                   std::move(style.logPrefix), style.keepPreloader, std::move(onSuccess));
}

}  // namespace tambola
