// The web page view: a panel over a full-screen native web view that shows a remote page or a
// page of the app's read-only assets. WebViewUI and tambola_webviewUI behave alike and are each
// their own singleton, so a scene may hold one of each.
//
// The panel is shown exactly while a web view is open; keep the component on an object that
// stays active (the panel's parent, not the panel itself).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/app.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui.h"

namespace shell {

class WebViewObject;

class WebPageView : public engine::Component {
public:
    // --- set with the scene
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Button> closeButton;  // runs closeWebView

    std::string webUrl;  // the last address asked for

    // Sends "ua=" and the browser's user agent back over the page-to-app bridge
    // (window.arcade.call) once a page has loaded.
    static constexpr std::string_view kUserAgentScript =
        "window.arcade.call('ua=' + navigator.userAgent);";
    static constexpr int kBottomMargin = 120;  // pixels left free below the page

    void LoadUrl(std::string_view url);
    // Opens `Url`: an address starting with "http", or an asset page ending in ".html" that is
    // copied with its ".jpg" and ".js" companions to the persistent data folder and opened there.
    // A page opened while another is open replaces it.
    engine::Routine ShowWeb(std::string Url);
    void closeWebView();
    bool hasWebView() const;

protected:
    void start() override;
    void update() override;

private:
    engine::Routine copyAssetPage(std::string page, engine::Ref<WebViewObject> opened);
    engine::Ref<WebViewObject> openView();

    engine::Ref<WebViewObject> view_;
};

class WebViewUI : public WebPageView {
public:
    static inline const engine::Instance<WebViewUI> Inst{};

protected:
    void awake() override { Inst = this; }
};

class tambola_webviewUI : public WebPageView {
public:
    static inline const engine::Instance<tambola_webviewUI> Inst{};

protected:
    void awake() override { Inst = this; }
};

}  // namespace shell
