/*
 * Turns styled text, mixing Latin and Devanagari, into pictures placed in canvas units, with
 * SDL_ttf measuring and drawing the glyphs. render() parses markup into spans, splits them into
 * code points tagged by script, groups those into atoms that each need one font, arranges the
 * atoms in lines and draws the words into one texture. measure() follows the same path but stops
 * before drawing. Layout works in whole pixels, and imageOf() converts the result back at the end.
 * Fonts and finished pictures are shared through Impl, and endFrame() must run once per frame for
 * unused pictures to be dropped.
 */
#include "frontend/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/text/utf8.h"

namespace frontend {

namespace {

// Neutral is only an intermediate answer: unitsOf replaces it, so atoms are built from Latin or
// Devanagari alone.
enum class Script { Latin, Devanagari, Neutral };
// Picks the font file. Devanagari has no bold entry because its bold is a style flag on the same
// file.
enum class Face { Latin, LatinBold, Devanagari };
enum class AtomKind { Word, Space, Break };

// Pictures not asked for in this many frames are dropped.
constexpr std::uint64_t keepFrames = 60;

// Code points outside the Devanagari and neutral ranges count as Latin, whatever their real
// script, and so go to the Latin font.
Script scriptOf(char32_t code) {
    // This test must come before the neutral range below: the joiners U+200C and U+200D lie inside
    // U+2000 to U+206F, but they shape Devanagari clusters and must stay in the same run as their
    // letters.
    if ((code >= 0x0900 && code <= 0x097F) || (code >= 0xA8E0 && code <= 0xA8FF) ||
        (code >= 0x1CD0 && code <= 0x1CFF) || code == 0x200C || code == 0x200D) {
        return Script::Devanagari;
    }
    // Digits, spaces and punctuation take the script of the text around them, so that a Hindi
    // sentence keeps its spaces and question mark in the Devanagari font.
    const bool asciiLetter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    if (code < 0x80 && !asciiLetter) return Script::Neutral;
    if (code >= 0x2000 && code <= 0x206F) return Script::Neutral;
    return Script::Latin;
}

// A stretch of text with one style, tags already removed. Spans are never empty, since flush skips
// empty text.
struct Span {
    std::string text;
    float size;  // canvas units
    Rgba color;
    bool bold;
    bool italic;
};

// Names are matched exactly, in lower case. An empty result makes the caller treat the whole tag
// as ordinary text.
std::optional<Rgba> parseColor(std::string_view value) {
    static const std::map<std::string_view, Rgba> named = {
        {"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}},
        {"red", {255, 0, 0, 255}},       {"green", {0, 128, 0, 255}},
        {"blue", {0, 0, 255, 255}},      {"yellow", {255, 255, 0, 255}},
        {"orange", {255, 165, 0, 255}},  {"grey", {128, 128, 128, 255}}};
    if (auto found = named.find(value); found != named.end()) return found->second;
    // Besides rejecting malformed values, the length check keeps the loop below within the four
    // bytes.
    if ((value.size() != 7 && value.size() != 9) || value[0] != '#') return std::nullopt;
    // Alpha starts opaque and is overwritten only by the nine-character form: "#FF8000" gives 255,
    // 128, 0, 255, while "#FF800080" ends with alpha 128.
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; 1 + i * 2 < value.size(); ++i) {
        const char* first = value.data() + 1 + i * 2;
        // Both digits have to be consumed. For "1G" the parse stops after one character, so the
        // pointer check rejects it even though a number was read.
        if (std::from_chars(first, first + 2, bytes[i], 16).ptr != first + 2) return std::nullopt;
    }
    return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// The number must fill the whole value, so "24" and "24.5" pass while "24px", "0" and an empty
// value do not.
std::optional<float> parseSize(std::string_view value) {
    float size = 0;
    auto parsed = std::from_chars(value.data(), value.data() + value.size(), size);
    if (parsed.ec != std::errc{} || parsed.ptr != value.data() + value.size() || size <= 0) {
        return std::nullopt;
    }
    return size;
}

// Markup in angle brackets: <b>, <i>, <size=N> (N above 0) and <color=C> (a name above,
// #RRGGBB or #RRGGBBAA), each closed by its </b>, </i>, </size> or </color>. Tags nest, one
// stack per kind. An unknown or malformed tag, and a closing tag with nothing open, stay in
// the text as typed.
std::vector<Span> parseRichText(std::string_view text, const TextStyle& style, float baseSize) {
    std::vector<Span> spans;
    // The bottom entry of each stack is the base style and is never popped, so back() is valid
    // throughout. Only this entry follows the base size: under best fit, text inside a size tag
    // keeps its own size.
    std::vector<float> sizes{baseSize};
    std::vector<Rgba> colors{style.color};
    int bold = 0;
    int italic = 0;
    std::string pending;
    // Closes the current span with the style in force now, so it has to run before a tag changes
    // that style.
    auto flush = [&] {
        if (pending.empty()) return;
        spans.push_back({pending, sizes.back(), colors.back(), style.bold || bold > 0,
                         style.italic || italic > 0});
        pending.clear();
    };
    // Returns whether the tag was understood. The comma expressions change the state and then
    // yield true. Because each kind has its own stack or counter, tags may overlap: in
    // "<size=30><b>x</size>y</b>" the y is bold at the base size.
    auto applyTag = [&](std::string_view tag) {
        if (tag == "b") return ++bold, true;
        if (tag == "/b") return bold > 0 && (--bold, true);
        if (tag == "i") return ++italic, true;
        if (tag == "/i") return italic > 0 && (--italic, true);
        if (tag == "/size") return sizes.size() > 1 && (sizes.pop_back(), true);
        if (tag == "/color") return colors.size() > 1 && (colors.pop_back(), true);
        if (tag.starts_with("size=")) {
            auto size = parseSize(tag.substr(5));
            return size && (sizes.push_back(*size), true);
        }
        if (tag.starts_with("color=")) {
            auto color = parseColor(tag.substr(6));
            return color && (colors.push_back(*color), true);
        }
        return false;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        if (style.richText && text[at] == '<') {
            const std::size_t close = text.find('>', at);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(at + 1, close - at - 1);
                const std::size_t spansBefore = spans.size();
                // flush empties pending, so a copy is needed to put the text back if the tag turns
                // out to be plain text.
                const std::string saved = pending;
                flush();
                if (applyTag(tag)) {
                    at = close + 1;
                    continue;
                }
                // Leaving the flush in place would split a word into two spans, and so into two
                // atoms that are measured and shaped separately.
                spans.resize(spansBefore);  // not a tag: undo the flush
                pending = saved;
            }
        }
        // Only the '<' of a rejected tag is taken here, so scanning resumes right after it. In
        // "<x<b>y" the first try sees "x<b" and fails, then the real bold tag is still found.
        pending += text[at++];
    }
    flush();
    return spans;
}

// A run of code points of one kind, script and span, drawn with one font and colour. A word may
// consist of several atoms when a tag or a change of script falls inside it.
struct Atom {
    AtomKind kind;
    std::string text;
    Face face;
    bool bold;  // Devanagari only: Latin bold has its own face
    bool italic;
    int pixelSize;
    Rgba color;
    int width = 0;  // pixels
};

// Points into Layout::atoms, so it is valid only as long as that vector keeps its elements in
// place.
struct Placed {
    const Atom* atom;
    std::string text;  // the atom's text, or the part of it that landed on this line
    // Pixels from the start of the line, which equals the line's width before this item was added.
    // finishLines relies on that to remove trailing spaces.
    int x;
};

// All measures are in pixels. Until finishLines runs, only items and width are meaningful.
struct Line {
    std::vector<Placed> items;
    int width = 0;
    int ascent = 0;
    int height = 0;
    int x = 0;  // offset from the box's left edge
    int y = 0;  // offset from the box's top edge
};

// Move a Layout, do not copy it: moving keeps the atoms' addresses, while the lines of a copy
// would still point at the original's atoms.
struct Layout {
    std::vector<Atom> atoms;
    std::vector<Line> lines;
    // left and top turn negative when centred text is larger than its box: a 140 pixel line in a
    // 100 pixel box starts at -20.
    int left = 0, top = 0, width = 0, height = 0;  // the block's bounds relative to the box
    bool fits = true;
};

// One entry per code point of the whole text, before grouping into atoms.
struct Unit {
    std::size_t span;
    std::size_t begin, end;  // bytes in the span's text
    AtomKind kind;
    Script script;
};

// Scripts are settled over the whole text rather than per span, so a neutral character at the
// start of a span takes the script that ended the span before it.
std::vector<Unit> unitsOf(const std::vector<Span>& spans) {
    std::vector<Unit> units;
    for (std::size_t s = 0; s < spans.size(); ++s) {
        const std::string& text = spans[s].text;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t begin = at;
            const char32_t code = engine::utf8::next(text, at);
            const AtomKind kind = code == '\n'                  ? AtomKind::Break
                                  : code == ' ' || code == '\t' ? AtomKind::Space
                                                                : AtomKind::Word;
            units.push_back({s, begin, at, kind, scriptOf(code)});
        }
    }
    // Neutral code points join the script before them; leading ones the first that follows.
    Script previous = Script::Neutral;
    for (Unit& unit : units) {
        if (unit.script == Script::Neutral)
            unit.script = previous;
        else
            previous = unit.script;
    }
    // After the first pass only a leading neutral run is left. Text with no letters at all, such
    // as "12:30", falls back to this starting value and uses the Latin font.
    Script following = Script::Latin;
    for (auto unit = units.rbegin(); unit != units.rend(); ++unit) {
        if (unit->script == Script::Neutral)
            unit->script = following;
        else
            following = unit->script;
    }
    return units;
}

// Every input that changes the picture has to be part of the key. A new TextStyle field that
// affects layout or drawing must be added here, or render() would return a picture made with
// another value of it.
std::string cacheKey(std::string_view text, const TextStyle& style, float boxWidth, float boxHeight,
                     float pixelsPerUnit) {
    std::string key(text);
    key.push_back('\0');
    // Appends the raw bytes of the value. Each field has a fixed size, so the tail after the text
    // has the same length in every key and two different inputs cannot run together.
    auto add = [&](auto value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    add(style.fontSize);
    add(style.color);
    add(style.bold);
    add(style.italic);
    add(style.hAlign);
    add(style.vAlign);
    add(style.richText);
    add(style.wrap);
    add(style.bestFit);
    add(style.minSize);
    add(style.maxSize);
    add(style.lineSpacing);
    add(boxWidth);
    add(boxHeight);
    add(pixelsPerUnit);
    return key;
}

}  // namespace

// Absolute paths as Debian's font packages install them. Nothing is checked here; a file that
// cannot be opened shows up in the TextRenderer constructor's error.
FontFiles debianFonts() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf"};
}

struct TextRenderer::Impl {
    FontFiles files;
    bool ttfStarted = false;
    struct FontKey {
        Face face;
        int size;
        bool bold;
        bool italic;
        auto operator<=>(const FontKey&) const = default;
    };
    // Owns the open fonts. The size is in pixels, so the same text at another pixelsPerUnit may
    // open further fonts, and they stay open until Impl is destroyed.
    std::map<FontKey, TTF_Font*> fonts;
    struct Cached {
        TextImage image;
        std::uint64_t lastUsed;
    };
    std::unordered_map<std::string, Cached> cache;
    std::uint64_t frame = 0;

    ~Impl() {
        for (auto& entry : fonts) TTF_CloseFont(entry.second);
    }

    const std::string& fileOf(Face face) const {
        return face == Face::Latin       ? files.latin
               : face == Face::LatinBold ? files.latinBold
                                         : files.devanagari;
    }

    // Opens each combination once and reuses it. A failure is not remembered, so the next request
    // tries the file again, and callers must handle null.
    TTF_Font* font(Face face, int size, bool bold, bool italic) {
        const FontKey key{face, size, bold, italic};
        if (auto found = fonts.find(key); found != fonts.end()) return found->second;
        TTF_Font* opened = TTF_OpenFont(fileOf(face).c_str(), size);
        if (!opened) return nullptr;
        // Without the script SDL_ttf lays Devanagari out letter by letter: no conjuncts, no
        // reordered vowel signs.
        TTF_SetFontScriptName(opened, face == Face::Devanagari ? "Deva" : "Latn");
        TTF_SetFontDirection(opened, TTF_DIRECTION_LTR);
        // Lohit has no bold cut, so Devanagari bold is SDL_ttf's emboldening.
        TTF_SetFontStyle(opened, (italic ? TTF_STYLE_ITALIC : 0) | (bold ? TTF_STYLE_BOLD : 0));
        fonts.emplace(key, opened);
        return opened;
    }

    TTF_Font* font(const Atom& atom) {
        return font(atom.face, atom.pixelSize, atom.bold, atom.italic);
    }

    // Gives 0 when the font is unavailable, so such text takes no room in the layout, and draw()
    // then skips it.
    int widthOf(const Atom& atom, const std::string& text) {
        int width = 0, height = 0;
        TTF_Font* handle = font(atom);
        if (!handle || text.empty() || TTF_SizeUTF8(handle, text.c_str(), &width, &height) != 0) {
            return 0;
        }
        return width;
    }

    // Merges neighbouring units while span, kind and script agree, because SDL_ttf needs a whole
    // run at once to join and reorder Devanagari. Each line break stays an atom of its own, so two
    // in a row give an empty line.
    std::vector<Atom> atomsOf(std::string_view text, const TextStyle& style, float size,
                              float pixelsPerUnit) {
        const std::vector<Span> spans = parseRichText(text, style, size);
        std::vector<Atom> atoms;
        const Unit* previous = nullptr;
        for (const Unit& unit : unitsOf(spans)) {
            const Span& span = spans[unit.span];
            const bool extends = previous && previous->span == unit.span &&
                                 previous->kind == unit.kind && previous->script == unit.script &&
                                 unit.kind != AtomKind::Break;
            if (extends) {
                // Units of one span follow each other without gaps, so appending the next unit's
                // bytes rebuilds the original text.
                atoms.back().text.append(span.text, unit.begin, unit.end - unit.begin);
            } else {
                const bool devanagari = unit.script == Script::Devanagari;
                const Face face = devanagari  ? Face::Devanagari
                                  : span.bold ? Face::LatinBold
                                              : Face::Latin;
                // Rounds to whole pixels and never reaches 0: 14.5 units at 2 pixels per unit give
                // 29, while 0.2 units at 1 still give 1.
                const int pixelSize =
                    std::max(1, static_cast<int>(std::lround(span.size * pixelsPerUnit)));
                // The bold flag is set for Devanagari only. Setting it for Latin too would
                // embolden a face that is already bold.
                atoms.push_back({unit.kind, span.text.substr(unit.begin, unit.end - unit.begin),
                                 face, devanagari && span.bold, span.italic, pixelSize,
                                 span.color});
            }
            previous = &unit;
        }
        // Widths wait until the atoms are complete, since the text grows while units merge. Tabs
        // become single spaces first so that the measured text is the text that is placed.
        for (Atom& atom : atoms) {
            if (atom.kind == AtomKind::Space)
                std::replace(atom.text.begin(), atom.text.end(), '\t', ' ');
            if (atom.kind != AtomKind::Break) atom.width = widthOf(atom, atom.text);
        }
        return atoms;
    }

    // The longest prefix of `text`, cut at a code point, that is at most `room` pixels wide
    // (at least one code point, so a narrow box still makes progress).
    std::size_t fittingPrefix(const Atom& atom, const std::string& text, int room) {
        std::size_t best = 0;
        std::size_t at = 0;
        while (at < text.size()) {
            engine::utf8::next(text, at);
            // The first code point is accepted unmeasured. With prefixes 12, 25 and 37 pixels wide
            // and a room of 30, the cut falls after the second.
            if (best > 0 && widthOf(atom, text.substr(0, at)) > room) break;
            best = at;
        }
        return best;
    }

    // Breaks the atoms into lines greedily, then leaves heights, alignment and the fits flag to
    // finishLines. There is at least one line, even for empty text.
    Layout layout(std::string_view text, const TextStyle& style, float size, float boxWidth,
                  float boxHeight, float pixelsPerUnit) {
        Layout result;
        // The atom list must be complete before the first item is placed, since items keep
        // pointers into it.
        result.atoms = atomsOf(text, style, size, pixelsPerUnit);
        // Rounds the box to the nearest pixel: 66.6 becomes 67 and 100.4 becomes 100.
        const int maxWidth = static_cast<int>(std::floor(boxWidth * pixelsPerUnit + 0.5f));
        const std::vector<Atom>& atoms = result.atoms;
        std::vector<Line>& lines = result.lines;
        lines.emplace_back();
        // Spaces wait here until the next word decides their fate: they are placed before it if it
        // stays on the line, and dropped if it wraps or a break follows.
        std::vector<const Atom*> pendingSpaces;
        // Looks up the last line on each call, because placeWord may add lines in between and that
        // can move the vector's elements.
        auto place = [&](const Atom& atom, std::string part, int width) {
            Line& line = lines.back();
            line.items.push_back({&atom, std::move(part), line.width});
            line.width += width;
        };
        std::size_t i = 0;
        while (i < atoms.size()) {
            const Atom& atom = atoms[i];
            if (atom.kind == AtomKind::Break) {
                pendingSpaces.clear();
                lines.emplace_back();
                ++i;
                continue;
            }
            if (atom.kind == AtomKind::Space) {
                pendingSpaces.push_back(&atom);
                ++i;
                continue;
            }
            // A group: words with no space between them (a size tag inside a word) wrap
            // together.
            std::size_t end = i;
            int groupWidth = 0;
            while (end < atoms.size() && atoms[end].kind == AtomKind::Word) {
                groupWidth += atoms[end++].width;
            }
            int spaceWidth = 0;
            for (const Atom* space : pendingSpaces) spaceWidth += space->width;
            const bool lineEmpty = lines.back().items.empty();
            // With 150 pixels used, a 10 pixel space and a 50 pixel group, 210 exceeds a box of
            // 200 and the group moves down. An empty line never wraps here, since a fresh line
            // would offer no more room; this also keeps leading spaces as indentation.
            if (style.wrap && !lineEmpty &&
                lines.back().width + spaceWidth + groupWidth > maxWidth) {
                lines.emplace_back();
            } else {
                for (const Atom* space : pendingSpaces) place(*space, space->text, space->width);
            }
            pendingSpaces.clear();
            for (; i < end; ++i) placeWord(atoms[i], style.wrap, maxWidth, place, lines);
        }
        finishLines(result, style, boxWidth * pixelsPerUnit, boxHeight * pixelsPerUnit, maxWidth);
        return result;
    }

    template <class Place>
    void placeWord(const Atom& atom, bool wrap, int maxWidth, Place& place,
                   std::vector<Line>& lines) {
        // A word wider than the whole box is cut at code points; Devanagari is not, since a cut
        // inside a syllable would tear its letters apart.
        if (!wrap || atom.face == Face::Devanagari || lines.back().width + atom.width <= maxWidth) {
            place(atom, atom.text, atom.width);
            return;
        }
        std::string rest = atom.text;
        while (!rest.empty()) {
            const int room = maxWidth - lines.back().width;
            const int restWidth = widthOf(atom, rest);
            if (restWidth <= room) {
                place(atom, rest, restWidth);
                return;
            }
            // Avoids leaving a few letters at the end of a used line. In a 200 pixel box a room of
            // 49 starts a new line, while 50 is filled. The new line is empty, so this branch
            // cannot repeat forever.
            if (!lines.back().items.empty() && room < maxWidth / 4) {
                lines.emplace_back();
                continue;
            }
            const std::size_t cut = fittingPrefix(atom, rest, room);
            std::string part = rest.substr(0, cut);
            // The part is measured on its own, because kerning means the widths of the pieces need
            // not add up to the width of the whole.
            place(atom, part, widthOf(atom, part));
            rest.erase(0, cut);
            if (!rest.empty()) lines.emplace_back();
        }
    }

    // Works in two passes: the first trims each line and stacks the heights, the second aligns,
    // since vertical alignment needs the height of the whole block.
    void finishLines(Layout& result, const TextStyle& style, float boxWidth, float boxHeight,
                     int maxWidth) {
        int blockHeight = 0;
        // Sizes empty lines. It starts from the first atom and then follows the last item seen, so
        // a blank line is as tall as the text above it suggests.
        int fallbackSize = std::max(1, result.atoms.empty() ? 1 : result.atoms.front().pixelSize);
        for (Line& line : result.lines) {
            // Trailing spaces neither count for alignment nor make a line overflow.
            while (!line.items.empty() && line.items.back().atom->kind == AtomKind::Space) {
                // Resets the width to where the space began: a 40 pixel word and a 5 pixel space
                // go from 45 back to 40.
                line.width = line.items.back().x;
                line.items.pop_back();
            }
            int ascent = 0, descent = 0, skip = 0;
            for (const Placed& item : line.items) {
                TTF_Font* handle = font(*item.atom);
                if (!handle) continue;
                ascent = std::max(ascent, TTF_FontAscent(handle));
                // SDL_ttf reports descent as a negative number below the baseline, hence the sign
                // change.
                descent = std::max(descent, -TTF_FontDescent(handle));
                skip = std::max(skip, TTF_FontLineSkip(handle));
                fallbackSize = item.atom->pixelSize;
            }
            if (line.items.empty()) {  // an empty line still takes room
                ascent = fallbackSize;
                // Adds a fifth for the gap between lines: a size of 20 gives 24 before line
                // spacing is applied.
                skip = fallbackSize + fallbackSize / 5;
            }
            line.ascent = ascent;
            line.height =
                static_cast<int>(std::lround(std::max(skip, ascent + descent) * style.lineSpacing));
            line.y = blockHeight;
            blockHeight += line.height;
            // One pixel of slack, here and for the height below, keeps rounding alone from making
            // best fit choose a smaller size.
            if (line.width > maxWidth + 1) result.fits = false;
        }
        const float offsetY = style.vAlign == VAlign::Top      ? 0
                              : style.vAlign == VAlign::Middle ? (boxHeight - blockHeight) / 2
                                                               : boxHeight - blockHeight;
        if (blockHeight > boxHeight + 1) result.fits = false;
        int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
        for (Line& line : result.lines) {
            const float offsetX = style.hAlign == HAlign::Left     ? 0
                                  : style.hAlign == HAlign::Center ? (boxWidth - line.width) / 2
                                                                   : boxWidth - line.width;
            line.x = static_cast<int>(std::lround(offsetX));
            line.y += static_cast<int>(std::lround(offsetY));
            if (line.items.empty()) continue;
            left = std::min(left, line.x);
            right = std::max(right, line.x + line.width);
        }
        // No line holds any items, so the bounds collapse to zero width and draw() returns no
        // texture. The block still keeps its height.
        if (left > right) left = right = 0;
        result.left = left;
        result.width = right - left;
        result.top = result.lines.empty() ? 0 : result.lines.front().y;
        result.height = blockHeight;
    }

    // Binary search over whole sizes, running a full layout at each step. It assumes that if one
    // size fits, the smaller ones do too.
    float fittedSize(std::string_view text, const TextStyle& style, float boxWidth, float boxHeight,
                     float pixelsPerUnit) {
        if (!style.bestFit) return style.fontSize;
        int low = std::max(1, static_cast<int>(std::ceil(style.minSize)));
        // Keeps the range valid when the maximum lies below the minimum; the minimum then wins.
        int high = std::max(low, static_cast<int>(std::floor(style.maxSize)));
        // The largest size that fits; the smallest when none does.
        while (low < high) {
            // Rounds up so that the range shrinks at every step. With low 10 and high 11, rounding
            // down would test 10 again and again without end.
            const int middle = (low + high + 1) / 2;
            if (layout(text, style, static_cast<float>(middle), boxWidth, boxHeight, pixelsPerUnit)
                    .fits) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return static_cast<float>(low);
    }

    // The texture covers only the text's bounds, not the box, so line positions are shifted by the
    // layout's left and top.
    std::shared_ptr<const engine::Texture> draw(const Layout& layout) {
        if (layout.width <= 0 || layout.height <= 0) return nullptr;
        auto texture = std::make_shared<engine::Texture>();
        texture->width = layout.width;
        texture->height = layout.height;
        texture->rgba.assign(static_cast<std::size_t>(layout.width) * layout.height * 4, 0);
        bool drewAnything = false;
        for (const Line& line : layout.lines) {
            for (const Placed& item : line.items) {
                if (item.atom->kind != AtomKind::Word) continue;
                TTF_Font* handle = font(*item.atom);
                if (!handle) continue;
                const Rgba color = item.atom->color;
                // Glyphs are rendered opaque, and the colour's own alpha is applied once, in
                // composite.
                SDL_Surface* glyphs = TTF_RenderUTF8_Blended(handle, item.text.c_str(),
                                                             {color.r, color.g, color.b, 255});
                if (!glyphs) continue;
                // RGBA32 fixes the byte order as red, green, blue, alpha on any platform, which
                // composite relies on when it indexes the bytes.
                SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
                SDL_FreeSurface(glyphs);
                if (!rgba) continue;
                // Lines up baselines across fonts: on a line with ascent 30, a font with ascent 20
                // is drawn 10 pixels lower.
                composite(*texture, *rgba, line.x - layout.left + item.x,
                          line.y - layout.top + line.ascent - TTF_FontAscent(handle), color.a);
                SDL_FreeSurface(rgba);
                drewAnything = true;
            }
        }
        return drewAnything ? texture : nullptr;
    }

    // Straight-alpha "over": the glyph surface onto the block's picture at (left, top).
    static void composite(engine::Texture& target, const SDL_Surface& source, int left, int top,
                          std::uint8_t alpha) {
        for (int y = 0; y < source.h; ++y) {
            const int ty = top + y;
            // Glyph pixels may reach outside the measured bounds, as a slanted letter can, and are
            // cut off there.
            if (ty < 0 || ty >= target.height) continue;
            const auto* row = static_cast<const std::uint8_t*>(source.pixels) + y * source.pitch;
            for (int x = 0; x < source.w; ++x) {
                const int tx = left + x;
                if (tx < 0 || tx >= target.width) continue;
                const std::uint8_t* s = row + x * 4;
                const float sa = s[3] / 255.f * alpha / 255.f;
                // Skipping transparent pixels also guarantees that outA is above 0 for the
                // division below.
                if (sa <= 0) continue;
                std::uint8_t* d =
                    &target.rgba[(static_cast<std::size_t>(ty) * target.width + tx) * 4];
                const float da = d[3] / 255.f;
                const float outA = sa + da * (1 - sa);
                // Each colour is weighted by its alpha and divided by the combined alpha. On an
                // empty pixel this returns the source colour unchanged; white at half alpha over
                // opaque black gives about 128.
                for (int c = 0; c < 3; ++c) {
                    d[c] = static_cast<std::uint8_t>(
                        std::lround((s[c] * sa + d[c] * da * (1 - sa)) / outA));
                }
                d[3] = static_cast<std::uint8_t>(std::lround(outA * 255));
            }
        }
    }

    // Converts pixels back to canvas units: a left edge of 30 pixels at 1.5 pixels per unit
    // becomes 20. fontSize reports the size actually used, which best fit may have chosen.
    TextImage imageOf(const Layout& layout, float size, float pixelsPerUnit,
                      std::shared_ptr<const engine::Texture> texture) {
        TextImage image;
        image.texture = std::move(texture);
        image.x = layout.left / pixelsPerUnit;
        image.y = layout.top / pixelsPerUnit;
        image.width = layout.width / pixelsPerUnit;
        image.height = layout.height / pixelsPerUnit;
        image.fontSize = size;
        image.lineCount = static_cast<int>(layout.lines.size());
        return image;
    }
};

TextRenderer::TextRenderer(FontFiles files) : impl_(std::make_unique<Impl>()) {
    impl_->files = std::move(files);
    if (TTF_Init() != 0) {
        error_ = std::string("SDL_ttf: ") + TTF_GetError();
        return;
    }
    impl_->ttfStarted = true;
    // Opens every face once at a trial size to report missing files early. The messages are
    // collected rather than stopping at the first, and text in the remaining faces can still be
    // drawn.
    for (Face face : {Face::Latin, Face::LatinBold, Face::Devanagari}) {
        if (!impl_->font(face, 16, false, false)) {
            error_ += (error_.empty() ? "" : "; ") + std::string("cannot open font ") +
                      impl_->fileOf(face) + ": " + TTF_GetError();
        }
    }
}

// Calls TTF_Quit only after a successful TTF_Init, because SDL_ttf counts the two against each
// other.
TextRenderer::~TextRenderer() {
    const bool started = impl_->ttfStarted;
    impl_.reset();  // fonts close before the library shuts down
    if (started) TTF_Quit();
}

TextImage TextRenderer::render(std::string_view text, const TextStyle& style, float boxWidth,
                               float boxHeight, float pixelsPerUnit) {
    // The scale is later a divisor in imageOf, so zero and negative values are replaced before
    // anything uses them.
    if (pixelsPerUnit <= 0) pixelsPerUnit = 1;
    const std::string key = cacheKey(text, style, boxWidth, boxHeight, pixelsPerUnit);
    if (auto found = impl_->cache.find(key); found != impl_->cache.end()) {
        // Marks the picture as used in this frame, which keeps endFrame from dropping it while it
        // is still being asked for.
        found->second.lastUsed = impl_->frame;
        return found->second.image;
    }
    const float size = impl_->fittedSize(text, style, boxWidth, boxHeight, pixelsPerUnit);
    const Layout layout = impl_->layout(text, style, size, boxWidth, boxHeight, pixelsPerUnit);
    TextImage image = impl_->imageOf(layout, size, pixelsPerUnit, impl_->draw(layout));
    // Results without a texture are stored too, so empty text is not laid out again every frame.
    impl_->cache[key] = {image, impl_->frame};
    return image;
}

// Neither reads nor fills the cache, so each call does the full layout, several times over with
// best fit. The image has bounds, size and line count but no texture.
TextImage TextRenderer::measure(std::string_view text, const TextStyle& style, float boxWidth,
                                float boxHeight, float pixelsPerUnit) {
    if (pixelsPerUnit <= 0) pixelsPerUnit = 1;
    const float size = impl_->fittedSize(text, style, boxWidth, boxHeight, pixelsPerUnit);
    return impl_->imageOf(impl_->layout(text, style, size, boxWidth, boxHeight, pixelsPerUnit),
                          size, pixelsPerUnit, nullptr);
}

void TextRenderer::endFrame() {
    ++impl_->frame;
    std::erase_if(impl_->cache, [&](const auto& entry) {
        // A picture last used at frame 100 survives while the counter is at 160 and is dropped
        // when it reaches 161.
        return impl_->frame - entry.second.lastUsed > keepFrames;
    });
}

}  // namespace frontend
