// Text to pictures with SDL_ttf: Latin and Devanagari script runs each in their own font
// (SDL_ttf has no fallback and shapes Devanagari only with the script set), simple rich-text
// tags, word wrap, alignment and best-fit sizes. Needs no window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/picture/texture.h"

namespace frontend {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Sizes are canvas units; the renderer rasterises at `pixelsPerUnit` so text stays sharp in
// a window larger than the canvas.
struct TextStyle {
    float fontSize = 24;
    Rgba color;
    bool bold = false;
    bool italic = false;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    // <b>, <i>, <size=N>, <color=#RRGGBB[AA]> or <color=name>, each with its closing tag.
    // A tag the renderer does not know is shown as typed.
    bool richText = true;
    bool wrap = true;  // break lines at the box width (explicit "\n" always breaks)
    // Best fit: the largest whole size from minSize to maxSize at which the text fits the
    // box; fontSize is ignored then.
    bool bestFit = false;
    float minSize = 10;
    float maxSize = 40;
    float lineSpacing = 1;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A laid-out text block. `texture` is null when nothing is visible.
struct TextImage {
    std::shared_ptr<const engine::Texture> texture;
    // Where the texture goes, relative to the box's top-left corner, in canvas units.
    float x = 0, y = 0, width = 0, height = 0;
    float fontSize = 0;  // the size used, after best fit
    int lineCount = 0;
};

struct FontFiles {
    std::string latin;
    std::string latinBold;
    std::string devanagari;
};

// DejaVu Sans and Lohit Devanagari where Debian installs them.
FontFiles debianFonts();

class TextRenderer {
public:
    explicit TextRenderer(FontFiles files = debianFonts());
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Empty when every font opened; else what failed (text then draws nothing).
    const std::string& error() const { return error_; }

    // Cached: the same arguments return the same picture until it goes unused for a while.
    TextImage render(std::string_view text, const TextStyle& style, float boxWidth, float boxHeight,
                     float pixelsPerUnit = 1);
    // Width and height of the laid-out block in canvas units, without drawing it.
    TextImage measure(std::string_view text, const TextStyle& style, float boxWidth,
                      float boxHeight, float pixelsPerUnit = 1);

    // Drops pictures not asked for since the previous call; call once per frame.
    void endFrame();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace frontend
