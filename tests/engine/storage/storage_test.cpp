/*
 * Runs stored settings, file helpers and resources against real folders made afresh for each test.
 * A restart is played by destroying one App and starting another on the same configuration, so
 * what the second one sees must have come from disk. Several tests put damaged or odd files in
 * place first, then check what start-up makes of them and what it logs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/picture/picture.h"
#include "engine/storage/storage.h"

namespace fs = std::filesystem;
using engine::App;

namespace {

// A fresh persistent data folder and assets folder per test, removed afterwards.
struct Folders {
    fs::path root;
    Folders() {
        // The running test's name and the process id together keep folders apart, so tests can run
        // side by side. This works only inside a test, as there is no current test elsewhere.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               (std::string("arcade-storage-") + info->name() + "-" + std::to_string(::getpid()));
        // Clears what a killed run with the same process id may have left, since its destructor
        // never ran.
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "assets");
    }
    ~Folders() { fs::remove_all(root); }
    engine::AppConfig config() const {
        engine::AppConfig config;
        config.persistentDataFolder = (root / "data").string();
        config.assetsFolder = (root / "assets").string();
        return config;
    }
    fs::path settingsFile() const { return root / "data" / engine::StoredSettings::kFileName; }
    void write(const fs::path& file, const std::string& bytes) const {
        // Lets a test name a file in a folder that does not exist yet, such as assets/Lang.
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
};

}  // namespace

TEST(prefs, ValuesKeepTheirTypeAndSurviveARestart) {
    Folders folders;
    {
        App app(folders.config());
        auto& settings = engine::storedSettings(app);
        settings.setInt("vibrate", 1);
        settings.setFloat("volume", 2.0f);
        settings.setString("user_name", "Guest");
        settings.setString("user_coin", "500");
        ASSERT_TRUE(settings.save());
        settings.setInt("zandorChallengeIndex", 3);  // saved by the teardown
    }
    App app(folders.config());
    auto& settings = engine::storedSettings(app);
    EXPECT_EQ(settings.getInt("vibrate", 0), 1);
    EXPECT_EQ(settings.getFloat("volume"), 2.0f);
    EXPECT_EQ(settings.getInt("volume", 7), 7) << "a float read as an int gives the default";
    EXPECT_EQ(settings.getString("user_name"), "Guest");
    // The text "500" is not converted to a number; the stored type decides, so the default comes
    // back.
    EXPECT_EQ(settings.getInt("user_coin", -1), -1);
    EXPECT_EQ(settings.getInt("zandorChallengeIndex"), 3);
    EXPECT_EQ(settings.getString("missing", "dflt"), "dflt");
    EXPECT_TRUE(settings.hasKey("vibrate"));
    settings.deleteKey("vibrate");
    EXPECT_FALSE(settings.hasKey("vibrate"));
    settings.deleteAll();
    EXPECT_FALSE(settings.hasKey("user_name"));
}

TEST(prefs, ACrashMidSaveLeavesTheLastCompleteSave) {
    Folders folders;
    {
        App app(folders.config());
        engine::storedSettings(app).setString("user_id", "u-1");
        ASSERT_TRUE(engine::storedSettings(app).save());
    }
    // What a save killed half-way leaves behind: a torn temporary file; the rename never came.
    folders.write(folders.settingsFile().string() + ".tmp", "{\"user_id\": \"u-2\", \"user_");
    App app(folders.config());
    EXPECT_EQ(engine::storedSettings(app).getString("user_id"), "u-1");
    // Start-up removes the torn file and never takes values from it: u-1 above is from the
    // complete save.
    EXPECT_FALSE(fs::exists(folders.settingsFile().string() + ".tmp"));
    EXPECT_TRUE(app.log().contains("dropped an unfinished save"));
}

TEST(prefs, AnUnreadableFileIsKeptAsideAndSettingsStartEmpty) {
    Folders folders;
    folders.write(folders.settingsFile(), "\x01\x02 not json");
    App app(folders.config());
    EXPECT_FALSE(engine::storedSettings(app).hasKey("anything"));
    // The damaged file is renamed rather than overwritten, so its content can still be looked at.
    EXPECT_TRUE(fs::exists(folders.settingsFile().string() + ".corrupt"));
    EXPECT_TRUE(app.log().contains("unreadable"));
}

// Whatever stands in the file's place, start-up neither blocks nor reads without end, and
// every damaged file is kept, a second one beside the first.
TEST(prefs, OnlyABoundedRegularFileIsReadAndEveryCorruptFileIsKept) {
    Folders folders;
    const std::string file = folders.settingsFile().string();
    // Each call starts and ends one App, which moves the bad file aside and so frees the name for
    // the next case. The three cases below depend on that and on their order.
    const auto startsEmpty = [&](const char* what) {
        App app(folders.config());
        EXPECT_FALSE(engine::storedSettings(app).hasKey("anything")) << what;
        EXPECT_TRUE(app.log().contains("unreadable")) << what;
    };
    // Opening a fifo for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    startsEmpty("fifo");
    // Creating a link fails if the name is taken, so this also shows that the fifo was moved away
    // and nothing was written back. The link's target never reaches an end when read.
    fs::create_symlink("/dev/zero", file);
    startsEmpty("link to /dev/zero");
    const std::string filler(engine::StoredSettings::kMaxFileBytes, 'x');
    // This is well-formed JSON, so only its size can be the reason to refuse it. The text around
    // the filler adds 14 + 2 = 16 bytes, which puts it over the limit.
    folders.write(file, "{\"anything\": \"" + filler + "\"}");
    startsEmpty("too large");
    EXPECT_EQ(fs::file_size(file + ".corrupt.3"), filler.size() + 16);
    // The status is taken without following links, and asking for the type does not open the fifo.
    EXPECT_EQ(fs::symlink_status(file + ".corrupt").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(file + ".corrupt.2"));
    EXPECT_FALSE(engine::readFile("/dev/zero"));
}

TEST(prefs, AtomicWriteReplacesWholeFilesAndReportsFailures) {
    Folders folders;
    // The nested folder does not exist yet; the write has to create it.
    const std::string file = (folders.root / "data" / "nested" / "f.txt").string();
    ASSERT_TRUE(engine::writeFileAtomically(file, "first"));
    ASSERT_TRUE(engine::writeFileAtomically(file, "second"));
    EXPECT_EQ(engine::readFile(file).value(), "second");
    folders.write(folders.root / "data" / "f.txt", "a file, not a folder");
    // The parent of x is a regular file, so no file can be created below it, and the failure must
    // come back as a status whose text names the open.
    const engine::Status blocked =
        engine::writeFileAtomically((folders.root / "data" / "f.txt" / "x").string(), "y");
    EXPECT_FALSE(blocked);
    EXPECT_NE(blocked.error().find("open"), std::string::npos);
    EXPECT_FALSE(engine::readFile((folders.root / "none").string()));
}

TEST(storage, ResourcesReadTextsAndSpriteFolders) {
    Folders folders;
    folders.write(folders.root / "assets" / "Lang" / "english.json", "{\"okMsg\":\"OK\"}");
    engine::Texture pixel{1, 1, {255, 0, 0, 255}, ""};
    const fs::path avatars = folders.root / "assets" / "Avatar";
    fs::create_directories(avatars);
    // Saved in reverse order of name, so that the sorted result below cannot come from the order
    // of creation.
    ASSERT_EQ(engine::picture::savePng(pixel, avatars / "boy2.png"), "");
    ASSERT_EQ(engine::picture::savePng(pixel, avatars / "boy1.png"), "");
    // Must be passed over when the folder is loaded: the three sprites expected are the two
    // pictures and the one added in code.
    folders.write(avatars / "notes.txt", "not a picture");

    App app(folders.config());
    auto& resources = engine::resources(app);
    // Texts are asked for without their extension; the file on disk is english.json.
    EXPECT_EQ(resources.loadText("Lang/english").value_or(""), "{\"okMsg\":\"OK\"}");
    resources.addText("Lang/hindi", "{}");
    EXPECT_EQ(resources.loadText("Lang/hindi").value_or("x"), "{}");
    EXPECT_FALSE(resources.loadText("Lang/none"));

    // Sprites added in code join those from the folder in one list sorted by name, where each name
    // has lost its folder part.
    resources.addSprite("Avatar/girl1", engine::Sprite{});
    const auto sprites = resources.loadSprites("Avatar/");
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0].name, "boy1");
    EXPECT_EQ(sprites[1].name, "boy2");
    EXPECT_EQ(sprites[2].name, "girl1");
    ASSERT_TRUE(sprites[0].texture);
    EXPECT_EQ(sprites[0].texture->width, 1);
}
