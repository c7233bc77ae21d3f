/*
 * Stands in for the platform's toasts, share sheet and web views on the desktop. The constructor
 * installs three small services that write into one shared State, and a frame pump that starts and
 * expires toasts, drops closed pages and delivers load callbacks. draw then paints the visible
 * pages and the current toast, storing each page's button box, which takesPointer uses to decide
 * whether a release opens the browser. Callbacks wait for the pump and never run from inside
 * loadUrl.
 */
#include "frontend/stand_ins.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "engine/platform/platform.h"
#include "frontend/display.h"
#include "frontend/page_text.h"
#include "frontend/text.h"

namespace frontend {

namespace {

// Android shows a toast of duration 1 (LENGTH_LONG) for 3.5 s and any other for 2 s.
constexpr double longToastSeconds = 3.5;
constexpr double shortToastSeconds = 2;
constexpr double toastFadeSeconds = 0.15;

constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba toastBackground{58, 60, 66, 240};
constexpr Rgba pageBackground{246, 247, 249, 255};
constexpr Rgba pageHeader{33, 47, 82, 255};
constexpr Rgba pageInk{70, 74, 82, 255};
constexpr Rgba linkText{25, 90, 200, 255};
constexpr Rgba buttonColor{25, 118, 210, 255};

// Shared by the web view that writes to it and the State that pumps and draws it, so it outlives
// the view until the pump drops it.
struct Page {
    engine::WebViewCallbacks callbacks;
    bool open = true;
    bool initialised = false;
    bool visible = false;
    int margins[4] = {0, 0, 0, 0};  // left, top, right, bottom, screen pixels
    std::string url;
    std::string text;  // the page's own text, when it is one of the app's files
    std::vector<std::string> pendingLoads;  // addresses whose callbacks are still due
    CanvasRect button;                      // where "Open in browser" was drawn
};

}  // namespace

// Owned jointly by StandIns and the installed services, so a service can still be called after
// StandIns is gone. It holds the app by reference and does not keep it alive.
struct StandIns::State {
    explicit State(engine::App& app) : app(app) {}
    engine::App& app;
    struct Toast {
        std::string text;
        double seconds;
        double shownAt = -1;  // unscaled seconds; -1 while queued
    };
    std::deque<Toast> toasts;
    std::vector<std::shared_ptr<Page>> pages;
    // Set from press to release; sharing ownership keeps the page alive even if the pump drops it
    // meanwhile.
    std::shared_ptr<Page> pressedPage;

    void showToast(std::string text, int duration) {
        toasts.push_back({std::move(text), duration == 1 ? longToastSeconds : shortToastSeconds});
    }

    // Inside the App's frame, so callbacks run with it current and their errors are logged.
    void pump() {
        // Unscaled time, so a game that pauses or slows its clock does not hold a toast up.
        const double now = app.time().unscaledTime();
        // Toasts show one at a time. A short one started at 10.0 goes at 12.0, and the next, whose
        // shownAt is still -1, ends the loop and starts below in the same frame.
        while (!toasts.empty() && toasts.front().shownAt >= 0 &&
               now - toasts.front().shownAt >= toasts.front().seconds) {
            toasts.pop_front();
        }
        if (!toasts.empty() && toasts.front().shownAt < 0) toasts.front().shownAt = now;
        std::erase_if(pages, [](const auto& page) { return !page->open; });
        // Walks a copy, because a callback may create a web view and so grow pages, which would
        // invalidate the iteration.
        for (const std::shared_ptr<Page>& page : std::vector(pages)) {
            // Taken out before the callbacks run, so a loadUrl made from one lands in the emptied
            // list and waits for the next frame.
            for (const std::string& url : std::exchange(page->pendingLoads, {})) {
                if (page->callbacks.onStarted) {
                    app.guarded("web view started", [&] { page->callbacks.onStarted(url); });
                }
                // Checked again because onStarted may have destroyed the view.
                if (page->callbacks.onLoaded && page->open) {
                    app.guarded("web view loaded", [&] { page->callbacks.onLoaded(url); });
                }
            }
        }
    }

    // Searches from the newest, since draw paints pages in creation order and the last one lies on
    // top.
    Page* topPage() const {
        for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
            if ((*page)->open && (*page)->visible) return page->get();
        }
        return nullptr;
    }

    // With a 1080-wide screen and margins of 100 left and 200 right, the width is 780. Margins
    // larger than the screen give 0, and draw skips such a page.
    CanvasRect pageRect(const Page& page) const {
        const float width = static_cast<float>(app.screenWidth());
        const float height = static_cast<float>(app.screenHeight());
        return {static_cast<float>(page.margins[0]), static_cast<float>(page.margins[1]),
                std::max(0.f, width - page.margins[0] - page.margins[2]),
                std::max(0.f, height - page.margins[1] - page.margins[3])};
    }
};

namespace {

class DesktopToast : public engine::Toast {
public:
    explicit DesktopToast(std::shared_ptr<StandIns::State> state) : state_(std::move(state)) {}
    void show(const std::string& text, int duration) override { state_->showToast(text, duration); }

private:
    std::shared_ptr<StandIns::State> state_;
};

class DesktopShareSheet : public engine::ShareSheet {
public:
    explicit DesktopShareSheet(std::shared_ptr<StandIns::State> state) : state_(std::move(state)) {}
    // The subject goes to the log only; the clipboard gets the text alone, and a toast tells how
    // it went.
    void share(const std::string& subject, const std::string& text) override {
        state_->app.log().info("share sheet: " + subject + ": " + text);
        if (SDL_SetClipboardText(text.c_str()) == 0) {
            state_->showToast("Share text copied to the clipboard", 0);
        } else {
            state_->showToast(std::string("Could not copy the share text: ") + SDL_GetError(), 0);
        }
    }

private:
    std::shared_ptr<StandIns::State> state_;
};

class DesktopWebView : public engine::WebView {
public:
    explicit DesktopWebView(std::shared_ptr<Page> page) : page_(std::move(page)) {}
    // Only marks the page. The pump may be walking it at this moment, so a later run removes it.
    ~DesktopWebView() override { page_->open = false; }
    void init(engine::WebViewCallbacks callbacks, bool) override {
        page_->callbacks = std::move(callbacks);
        page_->initialised = true;
    }
    void setMargins(int left, int top, int right, int bottom) override {
        page_->margins[0] = std::max(0, left);
        page_->margins[1] = std::max(0, top);
        page_->margins[2] = std::max(0, right);
        page_->margins[3] = std::max(0, bottom);
    }
    void setVisible(bool visible) override { page_->visible = visible; }
    // Reads a shipped page at once, while the callbacks wait for the pump. Each call queues its
    // address, so two loads before a frame give two pairs of callbacks, in order.
    void loadUrl(const std::string& url) override {
        page_->url = url;
        page_->text = pageText(url);
        page_->pendingLoads.push_back(url);
    }
    // No script engine here: the page's answers never come.
    void evaluateJs(const std::string&) override {}

private:
    std::shared_ptr<Page> page_;
};

class DesktopWebViews : public engine::WebViews {
public:
    explicit DesktopWebViews(std::shared_ptr<StandIns::State> state) : state_(std::move(state)) {}
    // The caller owns the view and State keeps the page; a new page stays hidden until setVisible.
    std::unique_ptr<engine::WebView> create() override {
        auto page = std::make_shared<Page>();
        state_->pages.push_back(page);
        return std::make_unique<DesktopWebView>(page);
    }

private:
    std::shared_ptr<StandIns::State> state_;
};

// Only web pages and the app's own copied asset pages go to the browser, never another
// program's scheme.
bool browsable(const std::string& url) {
    return url.starts_with("http://") || url.starts_with("https://") || url.starts_with("file://");
}

bool inside(const CanvasRect& rect, glm::vec2 point) {
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y &&
           point.y <= rect.y + rect.height;
}

}  // namespace

StandIns::StandIns(engine::App& app, Display& display, TextRenderer& text)
    : state_(std::make_shared<State>(app)), display_(display), text_(text) {
    engine::Platform& platform = engine::platform(app);
    platform.setToast(std::make_unique<DesktopToast>(state_));
    platform.setShareSheet(std::make_unique<DesktopShareSheet>(state_));
    platform.setWebViews(std::make_unique<DesktopWebViews>(state_));
    // A weak pointer, so the pump the app holds does not keep State alive by itself and does
    // nothing once it is gone.
    app.addFramePump([weak = std::weak_ptr<State>(state_)] {
        if (auto state = weak.lock()) state->pump();
    });
}

StandIns::~StandIns() = default;

// Empty until the pump has started the toast, so one queued this frame is not reported yet.
std::string StandIns::currentToast() const {
    if (state_->toasts.empty() || state_->toasts.front().shownAt < 0) return {};
    return state_->toasts.front().text;
}

void StandIns::draw() {
    const float width = static_cast<float>(state_->app.screenWidth());
    const float height = static_cast<float>(state_->app.screenHeight());
    const float pixels = display_.pixelsPerUnit();
    const float unit = height / 48;  // the stand-ins' text size: 40 pixels on a 1920 screen

    for (const std::shared_ptr<Page>& page : state_->pages) {
        if (!page->open || !page->visible) continue;
        const CanvasRect area = state_->pageRect(*page);
        if (area.width <= 0 || area.height <= 0) continue;
        display_.fillRect(area, pageBackground);
        const CanvasRect header{area.x, area.y, area.width, unit * 2.6f};
        display_.fillRect(header, pageHeader);
        auto write = [&](const std::string& text, const CanvasRect& box, const TextStyle& style) {
            drawText(display_, text_, text, style, box);
        };
        TextStyle title;
        title.fontSize = unit;
        title.color = white;
        title.bold = true;
        title.vAlign = VAlign::Middle;
        write("Web page", {header.x + unit, header.y, header.width - 2 * unit, header.height},
              title);
        TextStyle body;
        body.fontSize = unit * 0.8f;
        body.color = pageInk;
        body.hAlign = HAlign::Center;
        const float margin = unit * 1.5f;
        const float columnWidth = area.width - 2 * margin;
        TextStyle link = body;
        link.color = linkText;
        link.fontSize = unit * 0.6f;
        link.richText = false;
        const std::string address = page->url.empty() ? std::string("(no address yet)") : page->url;
        // No text means a remote address, or a file that could not be read or holds none, so the
        // address and button follow the notice from the top down.
        if (page->text.empty()) {
            float y = header.y + header.height + unit * 3;
            write(
                "The phone shows this page in its web view. On the desktop it opens in your "
                "browser.",
                {area.x + margin, y, columnWidth, unit * 4}, body);
            y += unit * 4;
            link.fontSize = unit * 0.75f;
            write(address, {area.x + margin, y, columnWidth, unit * 8}, link);
            // Kept for takesPointer, which tests releases against the box last drawn. Half of the
            // 14 units is taken off the middle to centre it.
            page->button = {area.x + area.width / 2 - unit * 7, y + unit * 8, unit * 14,
                            unit * 2.6f};
        } else {
            // The page's own words, as the phone's web view would show them, with its address
            // and the browser below.
            const float bottom = area.y + area.height;
            // Placed from the bottom up so the text gets what remains. With unit 40 and the bottom
            // at 1920 the button starts at 1760, the address at 1664, and the text must end by
            // 1644.
            page->button = {area.x + area.width / 2 - unit * 7, bottom - unit * 4, unit * 14,
                            unit * 2.6f};
            const float linkTop = page->button.y - unit * 2.4f;
            TextStyle words = body;
            words.hAlign = HAlign::Left;
            words.richText = false;
            words.bestFit = true;
            words.minSize = unit * 0.45f;
            words.maxSize = unit * 0.8f;
            const float top = header.y + header.height + unit;
            write(page->text, {area.x + margin, top, columnWidth, linkTop - top - unit * 0.5f},
                  words);
            write(address, {area.x + margin, linkTop, columnWidth, unit * 2}, link);
        }
        display_.fillRoundedRect(page->button, unit * 1.3f, buttonColor);
        TextStyle label = title;
        label.hAlign = HAlign::Center;
        write("Open in browser", page->button, label);
    }

    if (!state_->toasts.empty() && state_->toasts.front().shownAt >= 0) {
        const State::Toast& toast = state_->toasts.front();
        const double age = state_->app.time().unscaledTime() - toast.shownAt;
        // Rises and falls linearly: for a 2 second toast it is 0.5 at age 0.075, 1 through the
        // middle and 0.5 again at 1.925. It drops below 0 once the toast has outlived its time.
        const double fade =
            std::min({1.0, age / toastFadeSeconds, (toast.seconds - age) / toastFadeSeconds});
        TextStyle style;
        style.fontSize = unit * 0.9f;
        style.color = white;
        style.hAlign = HAlign::Center;
        const float maxWidth = width * 0.8f;
        const TextImage image = text_.render(toast.text, style, maxWidth, height, pixels);
        // Also keeps a negative fade out of the unsigned alpha below.
        if (image.texture && fade > 0) {
            // The padding cancels out, so the text's lower edge stays at 96.5 percent of the
            // height and longer messages grow upward.
            const float padX = unit * 1.2f, padY = unit * 0.7f;
            // Low on the screen, below the screens' bottom row of buttons (Share, Play Again),
            // which a toast answering their press must not cover.
            const CanvasRect pill{(width - image.width) / 2 - padX,
                                  height * 0.965f - image.height - padY, image.width + 2 * padX,
                                  image.height + 2 * padY};
            const auto alpha = static_cast<std::uint8_t>(fade * 255);
            display_.fillRoundedRect(pill, std::min(pill.height / 2, unit * 1.5f),
                                     {toastBackground.r, toastBackground.g, toastBackground.b,
                                      static_cast<std::uint8_t>(toastBackground.a * fade)});
            display_.drawTexture(image.texture,
                                 quadOf({pill.x + padX, pill.y + padY, image.width, image.height}),
                                 {}, {255, 255, 255, alpha});
        }
    }
}

bool StandIns::takesPointer(glm::vec2 canvasPoint, bool pressed) {
    if (pressed) {
        Page* page = state_->topPage();
        // Only the top page is asked: a press beside it passes through, even where a lower page
        // shows.
        if (!page || !inside(state_->pageRect(*page), canvasPoint)) return false;
        for (const auto& held : state_->pages) {
            if (held.get() == page) state_->pressedPage = held;
        }
        return true;
    }
    const std::shared_ptr<Page> page = std::exchange(state_->pressedPage, nullptr);
    // The view may have been destroyed since the press, so open is checked again.
    if (page && page->open && inside(page->button, canvasPoint)) {
        if (!browsable(page->url)) {
            state_->showToast("This address cannot be opened in the browser", 0);
            return true;
        }
        state_->app.log().info("web view: opening " + page->url + " in the browser");
        if (SDL_OpenURL(page->url.c_str()) != 0) {
            state_->showToast(std::string("Could not open the browser: ") + SDL_GetError(), 0);
        }
    }
    return true;
}

}  // namespace frontend
