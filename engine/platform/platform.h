// Phone-only services behind interfaces: device, toast, share sheet, web view, host bridge.
// Every App starts with the recording implementations, which tests inspect and steer; the
// desktop app swaps in its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/app.h"

namespace engine {

enum class Reachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

class Device {
public:
    virtual ~Device() = default;
    virtual bool isMobilePlatform() const = 0;
    virtual Reachability reachability() const = 0;
    // Stable for one install: the same on every run with the same persistent data folder.
    virtual std::string uniqueIdentifier() = 0;
};

class Toast {
public:
    virtual ~Toast() = default;
    virtual void show(const std::string& text, int duration) = 0;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void share(const std::string& subject, const std::string& text) = 0;
};

struct WebViewCallbacks {
    std::function<void(const std::string&)> onMessage;  // page -> app
    std::function<void(const std::string&)> onError;
    std::function<void(const std::string&)> onStarted;  // with the address
    std::function<void(const std::string&)> onLoaded;   // with the address
};

// One native web view; destroying the object closes it.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void init(WebViewCallbacks callbacks, bool transparent) = 0;
    // Pixels from each edge of the screen.
    virtual void setMargins(int left, int top, int right, int bottom) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void loadUrl(const std::string& url) = 0;
    virtual void evaluateJs(const std::string& script) = 0;
};

class WebViews {
public:
    virtual ~WebViews() = default;
    virtual std::unique_ptr<WebView> create() = 0;
};

// One argument of a host method: the host's methods take strings or 32-bit integers.
using HostArg = std::variant<std::int32_t, std::string>;

// Static methods of the host's current activity, called by name. An exception thrown by the
// host reaches the caller after the call's handles have been released.
class HostBridge {
public:
    virtual ~HostBridge() = default;

    template <class... Args>
    void call(std::string_view method, Args&&... args) {
        callWith(method, {HostArg(std::forward<Args>(args))...});
    }
    void callWith(std::string_view method, std::vector<HostArg> args) {
        const Handles handles(*this);
        invoke(method, args);
    }

protected:
    // Obtains the activity (and whatever else one call needs) and releases it again; release
    // runs whether or not invoke threw.
    virtual void acquire() {}
    virtual void release() {}
    virtual void invoke(std::string_view method, const std::vector<HostArg>& args) = 0;

private:
    struct Handles {
        explicit Handles(HostBridge& bridge) : bridge(bridge) { bridge.acquire(); }
        ~Handles() { bridge.release(); }
        HostBridge& bridge;
    };
};

// --- recording implementations

class RecordingDevice : public Device {
public:
    explicit RecordingDevice(App& app) : app_(app) {}
    bool mobile = false;
    Reachability network = Reachability::ViaLocalAreaNetwork;  // set NotReachable to cut it
    bool isMobilePlatform() const override { return mobile; }
    Reachability reachability() const override { return network; }
    std::string uniqueIdentifier() override;

private:
    App& app_;
    std::string identifier_;
};

class RecordingToast : public Toast {
public:
    struct Shown {
        std::string text;
        int duration;
    };
    void show(const std::string& text, int duration) override { shown.push_back({text, duration}); }
    std::vector<Shown> shown;
};

class RecordingShareSheet : public ShareSheet {
public:
    struct Shared {
        std::string subject;
        std::string text;
    };
    void share(const std::string& subject, const std::string& text) override {
        shared.push_back({subject, text});
    }
    std::vector<Shared> shared;
};

class RecordingWebView : public WebView {
public:
    struct State {
        bool open = true;
        bool initialised = false;
        bool transparent = false;
        bool visible = false;
        int margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
        std::vector<std::string> loaded;
        std::vector<std::string> scripts;
        WebViewCallbacks callbacks;
    };
    explicit RecordingWebView(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~RecordingWebView() override { state_->open = false; }
    void init(WebViewCallbacks callbacks, bool transparent) override;
    void setMargins(int left, int top, int right, int bottom) override;
    void setVisible(bool visible) override { state_->visible = visible; }
    void loadUrl(const std::string& url) override { state_->loaded.push_back(url); }
    void evaluateJs(const std::string& script) override { state_->scripts.push_back(script); }

private:
    std::shared_ptr<State> state_;
};

// Keeps the state of every view it made, also after the view was destroyed, so tests can
// drive the page side (callbacks) and check what the app asked for.
class RecordingWebViews : public WebViews {
public:
    std::unique_ptr<WebView> create() override;
    const std::vector<std::shared_ptr<RecordingWebView::State>>& views() const { return views_; }

private:
    std::vector<std::shared_ptr<RecordingWebView::State>> views_;
};

class RecordingHostBridge : public HostBridge {
public:
    struct Call {
        std::string method;
        std::vector<HostArg> args;
    };
    std::vector<Call> calls;
    int acquired = 0;
    int released = 0;
    // The next call of `method` throws this message, as a failing host would.
    void failNext(std::string method, std::string message);
    std::vector<std::string> methods() const;

protected:
    void acquire() override { ++acquired; }
    void release() override { ++released; }
    void invoke(std::string_view method, const std::vector<HostArg>& args) override;

private:
    std::vector<std::pair<std::string, std::string>> failures_;
};

// What the module asks of the phone's screen; the frontend (or a phone port) applies it.
struct ScreenRequests {
    bool keepAwake = false;  // never dim or lock while the module runs
    bool fullScreen = false;
};

// The App's platform services. The setters take over ownership; the recording getters give
// null once a real implementation was set.
class Platform {
public:
    explicit Platform(App& app);

    ScreenRequests screen;

    Device& device() { return *device_; }
    Toast& toast() { return *toast_; }
    ShareSheet& shareSheet() { return *share_; }
    WebViews& webViews() { return *webViews_; }
    HostBridge& host() { return *host_; }

    void setDevice(std::unique_ptr<Device> device);
    void setToast(std::unique_ptr<Toast> toast);
    void setShareSheet(std::unique_ptr<ShareSheet> share);
    void setWebViews(std::unique_ptr<WebViews> webViews);
    void setHost(std::unique_ptr<HostBridge> host);

    RecordingDevice* recordingDevice() { return dynamic_cast<RecordingDevice*>(device_.get()); }
    RecordingToast* recordingToast() { return dynamic_cast<RecordingToast*>(toast_.get()); }
    RecordingShareSheet* recordingShareSheet() {
        return dynamic_cast<RecordingShareSheet*>(share_.get());
    }
    RecordingWebViews* recordingWebViews() {
        return dynamic_cast<RecordingWebViews*>(webViews_.get());
    }
    RecordingHostBridge* recordingHost() { return dynamic_cast<RecordingHostBridge*>(host_.get()); }

private:
    std::unique_ptr<Device> device_;
    std::unique_ptr<Toast> toast_;
    std::unique_ptr<ShareSheet> share_;
    std::unique_ptr<WebViews> webViews_;
    std::unique_ptr<HostBridge> host_;
};

inline Platform& platform(App& app) {
    return app.extension<Platform>();
}

}  // namespace engine
