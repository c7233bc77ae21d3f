// The own-win overlay drawn in a window on a headless X server, in English and Hindi, kept
// beside the test's output (tambola-own-win-*.png) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/picture/picture.h"
#include "frontend/frontend.h"
#include "tests/frontend/headless_x.h"
#include "tests/tambola/fixture.h"

namespace tambolatest {
namespace {

// The client is drawn into a real window, a frame is captured as pixels, and the text boxes in it
// are checked for visible writing. One X server is shared by the whole suite through server_,
// while each test opens and closes its own desktop_ on it. The test parameter is the language,
// which is used both to enter the menu and to name the saved picture. A check goes through shot
// first and then inked, which maps a widget's box onto the captured pixels.
class OwnWinWindow : public TambolaTest, public ::testing::WithParamInterface<const char*> {
protected:
    static void SetUpTestSuite() { server_ = new frontendtest::HeadlessX(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        // SDL reads both variables when its video starts, so they have to be set before
        // Desktop::open. The last argument replaces values already in the environment.
        setenv("DISPLAY", server_->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        frontend::WindowConfig window;
        window.hidden = true;
        window.sound = false;
        std::string error;
        desktop_ = frontend::Desktop::open(app(), window, error);
        ASSERT_NE(desktop_, nullptr) << error;
    }
    void TearDown() override { desktop_.reset(); }

    // The capture is only requested first; the frame run next delivers it through the callback,
    // which fills the local by reference. That frame must therefore run before this returns. The
    // picture is also saved under a name ending in the language, such as tambola-own-win-hi.png.
    engine::Texture shot(const std::string& name) {
        engine::Texture pixels;
        desktop_->captureNextFrame([&](const engine::Texture& frame) { pixels = frame; });
        player().frame();
        engine::picture::savePng(pixels, std::filesystem::path(testing::TempDir()) /
                                             ("tambola-" + name + "-" + GetParam() + ".png"));
        return pixels;
    }
    // Window pixels of a widget's box whose colour stands apart from the box's first pixel.
    int inked(const engine::Texture& picture, const engine::GameObject& widget) {
        const engine::ScreenRect rect = widget.getComponent<engine::RectTransform>()->screenRect();
        // Screen y grows upwards and window y downwards, so the box's top left corner pairs min.x
        // with max.y. Swapping the two would leave the loops below with nothing to count.
        const engine::Vec2 from = desktop_->screenToWindow({rect.min.x, rect.max.y});
        const engine::Vec2 to = desktop_->screenToWindow({rect.max.x, rect.min.y});
        auto at = [&](int x, int y) {
            // Byte offset of a pixel: rows follow one another, with four bytes of RGBA for each
            // pixel.
            return (static_cast<std::size_t>(y) * picture.width + x) * 4;
        };
        // The box's top left pixel stands for the background, so the count means something only if
        // no glyph covers that corner.
        const std::size_t ground = at(static_cast<int>(from.x), static_cast<int>(from.y));
        int count = 0;
        for (int y = static_cast<int>(from.y); y < static_cast<int>(to.y); ++y) {
            for (int x = static_cast<int>(from.x); x < static_cast<int>(to.x); ++x) {
                int difference = 0;
                for (int c = 0; c < 3; ++c)
                    difference += std::abs(picture.rgba[at(x, y) + c] - picture.rgba[ground + c]);
                // The red, green and blue differences are summed and alpha is left out. A shift of
                // 41 in each channel gives 123 and counts; 40 gives 120 and does not.
                count += difference > 120;
            }
        }
        return count;
    }

    static inline frontendtest::HeadlessX* server_ = nullptr;
    std::unique_ptr<frontend::Desktop> desktop_;
};

TEST_P(OwnWinWindow, TheOverlayOverTheLiveScreenReadsInTheModulesLanguage) {
    const std::int32_t game = createGame(5);
    // The ticket is taken while the game is still five seconds from its start; the advance that
    // follows makes it live.
    takeTicket(game);
    advance(5);
    enterMenu(GetParam());
    openGame(game);
    tambola_ownWinUI* overlay = player().get(tambola_ownWinUI::instance);
    ASSERT_TRUE(overlay);
    {
        // Makes this app the current one for a call made from outside its frames. The block ends
        // the scope before frames are run again.
        engine::App::Scope scope(app());
        overlay->announce({"four_corners", "Four Corners", 0, 1, 2}, "500");
    }
    player().frames(30);
    const engine::Texture picture = shot("own-win");
    // Each text is measured in its own box, so one that fails to draw is not hidden by the others.
    for (const engine::Text* text :
         {overlay->titleTxt.get(), overlay->msgTxt.get(), overlay->prizeTxt.get()})
        EXPECT_GT(inked(picture, text->gameObject()), 150) << text->text;
}

INSTANTIATE_TEST_SUITE_P(Languages, OwnWinWindow, ::testing::Values("en", "hi"));

}  // namespace
}  // namespace tambolatest
