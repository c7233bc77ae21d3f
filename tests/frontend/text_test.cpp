// Text layout and shaping: Devanagari conjuncts, script runs, rich text, wrapping, best fit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/text.h"
#include "reference_text.h"

namespace {

using frontend::HAlign;
using frontend::TextRenderer;
using frontend::TextStyle;

constexpr float wide = 4000;  // a box no text here fills

TextStyle sized(float size) {
    TextStyle style;
    style.fontSize = size;
    return style;
}

class TextTest : public ::testing::Test {
protected:
    TextRenderer text;
    void SetUp() override { ASSERT_EQ(text.error(), ""); }
};

TEST_F(TextTest, DevanagariIsShapedInItsOwnFont) {
    // Each has conjuncts that shaping fuses into fewer, narrower glyphs.
    for (const std::string word : {"क्ष", "विद्यार्थी", "प्रतीक्षा", "श्री", "द्वारा"}) {
        const frontend::TextImage image = text.render(word, sized(32), wide, 100);
        ASSERT_NE(image.texture, nullptr) << word;
        EXPECT_NEAR(image.width, lohitWidth(word, 32, true), 1) << word;
        EXPECT_LT(image.width, lohitWidth(word, 32, false)) << word;
    }
}

TEST_F(TextTest, MixedScriptsUseOneFontPerRun) {
    // The Latin run alone, the Devanagari run alone and both together with a space between:
    // the whole is the sum of its runs, so neither run fell into the other's font.
    const float latin = text.measure("Score:", sized(28), wide, 100).width;
    const float hindi = text.measure("स्कोर", sized(28), wide, 100).width;
    const float space = text.measure("a b", sized(28), wide, 100).width -
                        text.measure("ab", sized(28), wide, 100).width;
    const float both = text.measure("Score: स्कोर", sized(28), wide, 100).width;
    EXPECT_NEAR(both, latin + space + hindi, 3);
    EXPECT_NEAR(hindi, lohitWidth("स्कोर", 28, true), 1);
}

TEST_F(TextTest, RichTextTags) {
    const auto plain = text.measure("Score 5", sized(20), wide, 100);
    const auto bigFive = text.measure("Score <size=40>5</size>", sized(20), wide, 100);
    EXPECT_GT(bigFive.height, plain.height * 1.5f);
    EXPECT_GT(bigFive.width, plain.width);
    // Colour and bold change no letters; bold is wider.
    EXPECT_FLOAT_EQ(text.measure("<color=#ff0000>Score 5</color>", sized(20), wide, 100).width,
                    plain.width);
    EXPECT_GT(text.measure("<b>Score 5</b>", sized(20), wide, 100).width, plain.width);
    // Unknown tags, unclosed brackets and stray closing tags are text.
    TextStyle literal = sized(20);
    literal.richText = false;
    for (const std::string typed : {"<blink>5", "a < b", "5</size>", "<size=x>5"}) {
        EXPECT_FLOAT_EQ(text.measure(typed, sized(20), wide, 100).width,
                        text.measure(typed, literal, wide, 100).width)
            << typed;
    }
    // With rich text off, tags show as typed.
    EXPECT_GT(text.measure("<b>5</b>", literal, wide, 100).width,
              text.measure("<b>5</b>", sized(20), wide, 100).width);
}

TEST_F(TextTest, WrapsAtTheBoxWidthAndAtNewlines) {
    const std::string sentence = "Start the game, go to Play With Friends mode and join";
    const auto oneLine = text.measure(sentence, sized(24), wide, 1000);
    EXPECT_EQ(oneLine.lineCount, 1);
    const auto wrapped = text.measure(sentence, sized(24), 200, 1000);
    EXPECT_GE(wrapped.lineCount, 3);
    EXPECT_LE(wrapped.width, 200);
    EXPECT_EQ(text.measure("Rematch\nPlay", sized(24), wide, 1000).lineCount, 2);
    EXPECT_EQ(text.measure("a\n\nb", sized(24), wide, 1000).lineCount, 3);
    // A word longer than the box is cut rather than left sticking out.
    const auto cut = text.measure("Supercalifragilistic", sized(24), 100, 1000);
    EXPECT_GE(cut.lineCount, 2);
    EXPECT_LE(cut.width, 100);
    TextStyle single = sized(24);
    single.wrap = false;
    EXPECT_EQ(text.measure(sentence, single, 200, 1000).lineCount, 1);
}

TEST_F(TextTest, BestFitTakesTheLargestSizeThatFits) {
    TextStyle fit;
    fit.bestFit = true;
    fit.minSize = 10;
    fit.maxSize = 60;
    EXPECT_EQ(text.measure("OK", fit, 300, 100).fontSize, 60);
    const auto squeezed = text.measure("Play With Friends", fit, 150, 40);
    EXPECT_LT(squeezed.fontSize, 60);
    EXPECT_GT(squeezed.fontSize, 10);
    EXPECT_LE(squeezed.width, 150);
    EXPECT_LE(squeezed.height, 40);
    // One size larger would not fit.
    TextStyle larger = sized(squeezed.fontSize + 1);
    const auto over = text.measure("Play With Friends", larger, 150, 40);
    EXPECT_TRUE(over.width > 150 || over.height > 40);
    // Nothing fits: the smallest size.
    EXPECT_EQ(text.measure("Play With Friends and family", fit, 20, 5).fontSize, 10);
}

TEST_F(TextTest, AlignmentPlacesTheBlockInTheBox) {
    TextStyle style = sized(24);
    const auto left = text.measure("Zandor", style, 400, 100);
    style.hAlign = HAlign::Center;
    style.vAlign = frontend::VAlign::Middle;
    const auto centred = text.measure("Zandor", style, 400, 100);
    EXPECT_EQ(left.x, 0);
    EXPECT_NEAR(centred.x, (400 - centred.width) / 2, 1);
    EXPECT_NEAR(centred.y, (100 - centred.height) / 2, 1);
    style.hAlign = HAlign::Right;
    const auto right = text.measure("Zandor", style, 400, 100);
    EXPECT_NEAR(right.x + right.width, 400, 1);
}

TEST_F(TextTest, RendersAtThePixelScaleAndReusesPictures) {
    const auto normal = text.render("Zandor", sized(24), 400, 100, 1);
    const auto doubled = text.render("Zandor", sized(24), 400, 100, 2);
    ASSERT_NE(normal.texture, nullptr);
    ASSERT_NE(doubled.texture, nullptr);
    EXPECT_NEAR(doubled.texture->width, normal.texture->width * 2, 3);
    EXPECT_NEAR(doubled.width, normal.width, 1);  // same size in canvas units
    EXPECT_EQ(text.render("Zandor", sized(24), 400, 100, 1).texture, normal.texture);
    // Ink where the letters are, in the colour asked for.
    TextStyle red = sized(24);
    red.color = {255, 0, 0, 255};
    const auto image = text.render("H", red, 400, 100);
    bool inked = false;
    for (std::size_t i = 0; i < image.texture->rgba.size(); i += 4) {
        if (image.texture->rgba[i + 3] == 255) {
            inked = true;
            EXPECT_EQ(image.texture->rgba[i], 255);
            EXPECT_EQ(image.texture->rgba[i + 1], 0);
        }
    }
    EXPECT_TRUE(inked);
}

TEST_F(TextTest, NothingToDrawAndBadText) {
    EXPECT_EQ(text.render("", sized(24), 400, 100).texture, nullptr);
    EXPECT_EQ(text.render("   ", sized(24), 400, 100).texture, nullptr);
    // Broken UTF-8 and a zero-width box still lay out.
    EXPECT_GT(text.measure("ab\xff\xfe"
                           "c\xe0\xa4",
                           sized(24), wide, 100)
                  .width,
              0);
    EXPECT_GE(text.measure("Zandor Pogwick", sized(24), 0, 100).lineCount, 2);
}

TEST(TextFonts, AMissingFontIsReportedNotFatal) {
    frontend::FontFiles files = frontend::debianFonts();
    files.devanagari = "/nonexistent/font.ttf";
    TextRenderer broken(files);
    EXPECT_NE(broken.error().find("/nonexistent/font.ttf"), std::string::npos);
    broken.render("नमस्ते Hello", sized(24), 400, 100);
}

}  // namespace
