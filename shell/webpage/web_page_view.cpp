/*
 * Keeps at most one native web view open, on a scene object of its own, and loads into it a remote
 * address or a page copied out of the assets folder. LoadUrl runs ShowWeb as a routine; openView
 * closes the earlier view and wires the log callbacks before any page loads. view_ is the shared
 * state: the panel follows it, and a copy still under way compares its own reference with it
 * before closing anything.
 */
#include <filesystem>

#include "engine/net/http.h"
#include "engine/storage/storage.h"
#include "shell/webpage/webpage.h"

namespace shell {

// The scene object that holds one native web view; destroying it closes the view.
class WebViewObject : public engine::Component {
public:
    std::unique_ptr<engine::WebView> view;
};

namespace {

// Each search resumes after the inserted "%20". Only spaces change: "a b.html" becomes
// "a%20b.html".
std::string withEncodedSpaces(std::string text) {
    for (auto at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 3))
        text.replace(at, 1, "%20");
    return text;
}

// `from` must not be empty: an empty string matches at every position and the loop would never
// end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// An asset page names a file inside the assets folder: relative, with no step upwards.
bool staysInsideAssets(const std::string& name) {
    const std::filesystem::path path(name);
    // An empty name has no parts for the loop to reject, so it is refused here.
    if (path.is_absolute() || name.empty()) return false;
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

}  // namespace

void WebPageView::start() {
    if (engine::Button* close = closeButton.get()) close->onClick = [this] { closeWebView(); };
}

void WebPageView::update() {
    if (engine::GameObject* shown = panel.get()) shown->setActive(hasWebView());
}

bool WebPageView::hasWebView() const {
    return static_cast<bool>(view_);
}

void WebPageView::LoadUrl(std::string_view url) {
    // The routine can outlive the caller's characters, so it gets a string of its own.
    startRoutine(ShowWeb(std::string(url)));
}

void WebPageView::closeWebView() {
    if (WebViewObject* open = view_.get()) app().destroy(open->gameObject());
    // hasWebView turns false at once, whenever the destroyed object itself goes.
    view_.reset();
}

engine::Ref<WebViewObject> WebPageView::openView() {
    // A view left open under a new one could never be closed again.
    closeWebView();
    auto& holder = app().createObject("WebViewObject").addComponent<WebViewObject>();
    holder.view = engine::platform(app()).webViews().create();
    view_ = holder;
    engine::WebView& view = *holder.view;
    engine::Log& log = app().log();
    // The callbacks hold plain references to the log and the view, so they must not run after
    // either is gone.
    engine::WebViewCallbacks callbacks;
    callbacks.onMessage = [&log](const std::string& message) {
        log.info("CallFromJS[" + message + "]");
    };
    callbacks.onError = [&log](const std::string& error) {
        log.info("CallOnError[" + error + "]");
    };
    callbacks.onStarted = [&log](const std::string& url) {
        log.info("CallOnStarted[" + url + "]");
    };
    callbacks.onLoaded = [&log, &view](const std::string& url) {
        log.info("CallOnLoaded[" + url + "]");
        view.evaluateJs(std::string(kUserAgentScript));
    };
    view.init(std::move(callbacks), false);
    view.setMargins(0, 0, 0, kBottomMargin);
    view.setVisible(true);
    return view_;
}

engine::Routine WebPageView::ShowWeb(std::string Url) {
    webUrl = Url;
    engine::Ref<WebViewObject> opened = openView();
    // Only the prefix decides, so an asset page's name must not begin with "http".
    if (Url.starts_with("http")) {
        opened->view->loadUrl(withEncodedSpaces(Url));
        co_return;
    }
    // openView has already run, so a refused page also ends the one shown before it.
    if (!staysInsideAssets(Url)) {
        app().log().error("WebPageView: asset page refused: " + Url);
        closeWebView();
        co_return;
    }
    co_await copyAssetPage(Url, opened);
}

engine::Routine WebPageView::copyAssetPage(std::string page, engine::Ref<WebViewObject> opened) {
    const std::string& assets = app().config().assetsFolder;
    const std::string& data = app().config().persistentDataFolder;
    // The page comes last, so its companions are in place when it loads: "rules.html" copies
    // "rules.jpg", "rules.js", then "rules.html".
    for (const char* extension : {".jpg", ".js", ".html"}) {
        const std::string name = replaceAll(page, ".html", extension);
        const std::string source = engine::joinPath(assets, name);
        const std::string target = engine::joinPath(data, name);
        std::string bytes;
        bool read = false;
        if (source.find("://") != std::string::npos) {
            engine::net::HttpCall call = engine::net::httpClient(app()).get(source);
            co_await call;
            read = call.error().empty();
            bytes = call.body();
        } else if (auto file = engine::readFile(source)) {
            read = true;
            bytes = std::move(file).value();
        }
        const bool isPage = std::string_view(extension) == ".html";
        if (!read && isPage) {
            app().log().error("WebPageView: cannot read " + source);
            // A newer page may have taken over during the wait, and its view must stay open.
            if (opened == view_) closeWebView();
            co_return;
        }
        if (!read) {
            // The page still opens, without this picture or script.
            app().log().warning("WebPageView: cannot read " + source);
            continue;
        }
        // A folder that can't be made shows up as the failed write below, which is logged.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
        if (auto written = engine::writeFileAtomically(target, bytes); !written)
            app().log().warning("WebPageView: cannot write " + target + ": " + written.error());
        // Closed or replaced meanwhile: the copy stays, nothing opens.
        if (isPage && opened) opened->view->loadUrl(withEncodedSpaces("file://" + target));
    }
}

}  // namespace shell
