/*
 * Checks that a sound's format, length, rate and channels are read from its bytes. WAV input is
 * built here in memory, so the expected length is known exactly, while MP3 input comes from stored
 * files. Bytes that hold no complete sound must give an error text.
 */
#include "engine/sound/sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using engine::SoundFormat;

// Appends the lowest bytes of the value, least significant first, as WAV requires: 44100 in 4
// bytes becomes 44 AC 00 00.
void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A PCM WAV file of silence.
std::vector<std::uint8_t> wav(int sampleRate, int channels, int bitsPerSample, double seconds) {
    // Bytes for one sample of all channels together; 2 channels of 16 bits give 4.
    const std::uint32_t blockAlign = channels * bitsPerSample / 8;
    // Whole sample frames are counted before multiplying, so the data never ends inside one: 44100
    // * 0.5 = 22050 frames, times 4 = 88200 bytes.
    const std::uint32_t dataSize = static_cast<std::uint32_t>(sampleRate * seconds) * blockAlign;
    std::vector<std::uint8_t> out;
    for (char c : std::string("RIFF")) out.push_back(c);
    // The RIFF size leaves out its own 8-byte start: the header is 44 bytes long, so 36 of them
    // count, plus the data.
    put(out, 36 + dataSize, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(c);
    // Length of the format fields that follow, up to and including the bits per sample.
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, channels, 2);
    put(out, sampleRate, 4);
    put(out, sampleRate * blockAlign, 4);
    put(out, blockAlign, 2);
    put(out, bitsPerSample, 2);
    for (char c : std::string("data")) out.push_back(c);
    put(out, dataSize, 4);
    // 8-bit WAV samples are unsigned with their middle at 128, whereas 16-bit ones are signed, so
    // there silence is 0.
    out.resize(out.size() + dataSize, bitsPerSample == 8 ? 128 : 0);
    return out;
}

TEST(sound, WavLengthComesFromItsHeader) {
    const struct {
        int rate, channels, bits;
        double seconds;
    } cases[] = {{8000, 1, 16, 2.0}, {44100, 2, 16, 0.5}, {22050, 1, 8, 1.0}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = wav(c.rate, c.channels, c.bits, c.seconds);
        auto probed = engine::sound::probe(bytes);
        ASSERT_TRUE(probed.ok()) << probed.error;
        EXPECT_EQ(probed.clip.format, SoundFormat::wav);
        EXPECT_DOUBLE_EQ(probed.clip.durationSeconds, c.seconds) << c.rate;
        EXPECT_EQ(probed.clip.sampleRate, c.rate);
        EXPECT_EQ(probed.clip.channels, c.channels);
        // The clip keeps the complete file, header included, not just the samples.
        EXPECT_EQ(probed.clip.bytes, bytes);
    }
}

// Both files hold 1.5 s of tone: one with an ID3 tag in front and the encoder's gapless header,
// which gives the exact length; one with bare frames, which also count the encoder's padding.
TEST(sound, Mp3LengthComesFromItsFrames) {
    const struct {
        const char* file;
        double seconds, tolerance;
        int rate;
    } cases[] = {{"voice_tagged", 1.5, 0.005, 22050}, {"frames_only", 1.5, 0.1, 16000}};
    for (const auto& c : cases) {
        auto loaded = engine::sound::load(SOUND_TEST_DATA "/" + std::string(c.file) + ".mp3");
        ASSERT_TRUE(loaded.ok()) << loaded.error;
        // The clip is named after the file without folder or extension.
        EXPECT_EQ(loaded.clip.name, c.file);
        EXPECT_EQ(loaded.clip.format, SoundFormat::mp3);
        EXPECT_NEAR(loaded.clip.durationSeconds, c.seconds, c.tolerance) << c.file;
        EXPECT_EQ(loaded.clip.sampleRate, c.rate);
        EXPECT_EQ(loaded.clip.channels, 1);
        EXPECT_FALSE(loaded.clip.bytes.empty());
    }
}

TEST(sound, BytesThatAreNoSoundAreAnError) {
    std::vector<std::uint8_t> headerOnly = wav(8000, 1, 16, 1.0);
    // Leaves only the RIFF and WAVE marks with the size between them, so neither format nor data
    // can be found.
    headerOnly.resize(12);
    const std::string text = "<html>404 Not Found</html>";
    const std::vector<std::vector<std::uint8_t>> cases = {
        {}, {0xff, 0xfb, 0x00}, headerOnly, {text.begin(), text.end()}};
    for (const auto& bytes : cases) {
        auto probed = engine::sound::probe(bytes);
        EXPECT_FALSE(probed.ok()) << bytes.size();
        EXPECT_NE(probed.error, "");
    }
    EXPECT_FALSE(engine::sound::load(SOUND_TEST_DATA "/missing.mp3").ok());
}

}  // namespace
