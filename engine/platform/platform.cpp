#include "engine/platform/platform.h"

#include <cstdio>

#include "engine/storage/storage.h"

namespace engine {

std::string RecordingDevice::uniqueIdentifier() {
    // The identifier is looked for in memory, then in the file, and only then made up, so one run
    // keeps a single value.
    if (!identifier_.empty()) return identifier_;
    const std::string& folder = app_.config().persistentDataFolder;
    // Without a persistent folder the path stays empty, which skips both reading and writing; the
    // identifier then lasts only as long as this object.
    const std::string file = folder.empty() ? std::string() : joinPath(folder, "device_id");
    if (!file.empty()) {
        if (Result<std::string> stored = readFile(file); stored && !stored.value().empty()) {
            identifier_ = stored.value();
            return identifier_;
        }
    }
    // 32 hexadecimal digits, like a phone's install identifier.
    char digits[33];
    for (int i = 0; i < 32; i += 4) {
        // Each round writes four digits and a terminator that the next round overwrites: 42
        // becomes 002a. The last one, at i = 28, puts its terminator in digits[32].
        std::snprintf(digits + i, 5, "%04x", app_.random().range(0, 0x10000));
    }
    identifier_ = digits;
    if (!file.empty()) {
        // A failed write is only logged: this run goes on with the identifier, but the next will
        // not find it in the file.
        if (Status saved = writeFileAtomically(file, identifier_); !saved) {
            app_.log().error("device: identifier not stored: " + saved.error());
        }
    }
    return identifier_;
}

void RecordingWebView::init(WebViewCallbacks callbacks, bool transparent) {
    state_->initialised = true;
    state_->transparent = transparent;
    state_->callbacks = std::move(callbacks);
}

void RecordingWebView::setMargins(int left, int top, int right, int bottom) {
    state_->margins[0] = left;
    state_->margins[1] = top;
    state_->margins[2] = right;
    state_->margins[3] = bottom;
}

std::unique_ptr<WebView> RecordingWebViews::create() {
    // The list and the view share the state, so it outlives the view, whose destructor merely
    // marks it closed.
    views_.push_back(std::make_shared<RecordingWebView::State>());
    return std::make_unique<RecordingWebView>(views_.back());
}

void RecordingHostBridge::failNext(std::string method, std::string message) {
    failures_.emplace_back(std::move(method), std::move(message));
}

std::vector<std::string> RecordingHostBridge::methods() const {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.method);
    return names;
}

void RecordingHostBridge::invoke(std::string_view method, const std::vector<HostArg>& args) {
    // Recorded before the failure check, so a call that throws still shows up in calls.
    calls.push_back({std::string(method), args});
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->first != method) continue;
        // Copied because erase destroys the stored text. Each entry fails one call, and entries
        // for the same method are used up in the order they were added.
        const std::string message = it->second;
        failures_.erase(it);
        throw std::runtime_error(message);
    }
}

Platform::Platform(App& app)
    : device_(std::make_unique<RecordingDevice>(app)),
      toast_(std::make_unique<RecordingToast>()),
      share_(std::make_unique<RecordingShareSheet>()),
      webViews_(std::make_unique<RecordingWebViews>()),
      host_(std::make_unique<RecordingHostBridge>()) {}

void Platform::setDevice(std::unique_ptr<Device> device) {
    // Null is ignored, so device() can always dereference; the other setters keep the same rule.
    // Replacing destroys the old service, so references taken from the getter earlier must not be
    // used afterwards.
    if (device) device_ = std::move(device);
}
void Platform::setToast(std::unique_ptr<Toast> toast) {
    if (toast) toast_ = std::move(toast);
}
void Platform::setShareSheet(std::unique_ptr<ShareSheet> share) {
    if (share) share_ = std::move(share);
}
void Platform::setWebViews(std::unique_ptr<WebViews> webViews) {
    if (webViews) webViews_ = std::move(webViews);
}
void Platform::setHost(std::unique_ptr<HostBridge> host) {
    if (host) host_ = std::move(host);
}

}  // namespace engine
