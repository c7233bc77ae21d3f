// Shared pieces of the shell tests: an App with its own folders, a loopback HTTP server, and a
// launch manager built with small text tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/net/http.h"
#include "engine/platform/platform.h"
#include "shell/launch/launch.h"

namespace shelltest {

// A fresh folder under the system's temporary folder, removed again at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Serves GET routes on a free loopback port and counts the requests per path.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    void serve(const std::string& path, std::string body, std::string contentType = "image/png",
               int status = 200);
    // Requests of served paths wait for release() before they are answered.
    void hold();
    void release();
    std::string url(const std::string& path) const;
    int requests(const std::string& path) const;
    std::vector<std::string> requestOrder() const;  // paths, in the order they arrived

private:
    struct State;
    std::unique_ptr<State> state_;
};

// PNG file bytes of a width x height picture filled with one colour.
std::string pngBytes(int width, int height, std::uint8_t red);

// Small text tables so tests see which language is in force.
inline const char* kEnglishTable = R"({"AlertText": "Alert", "ExitMsg2": "Leave the game?"})";
inline const char* kHindiTable = R"({"AlertText": "सूचना", "ExitMsg2": "खेल छोड़ें?"})";

// The team battle shell as the launch manager and the splash see it.
class TestTeamBattle : public shell::TeamBattleShell {
public:
    int yourTeamSelections = 0;
    std::vector<std::string> alerts;  // "status|title|message"
    bool alertOpen = false;

    void selectYourTeam() override { ++yourTeamSelections; }
    bool isAlertOpen() const override { return alertOpen; }
    void openAlert(std::string_view status, std::string_view title,
                   std::string_view message) override {
        alerts.push_back(std::string(status) + "|" + std::string(title) + "|" +
                         std::string(message));
        alertOpen = true;
    }

protected:
    void awake() override { Inst = this; }
};

struct ShellApp {
    TempFolder assets;
    TempFolder data;
    std::unique_ptr<engine::App> app;
    ShellApp();
    engine::RecordingHostBridge& host() { return *engine::platform(*app).recordingHost(); }
    engine::RecordingDevice& device() { return *engine::platform(*app).recordingDevice(); }
};

// A launch manager on a new object, with the given values set before its awake.
shell::game_utility& buildLaunchManager(
    engine::App& app, const std::function<void(shell::game_utility&)>& configure = {});

// Steps frames, letting loopback transfers progress between them, until `done` holds; false
// after `seconds` of virtual time.
bool stepUntil(engine::App& app, const std::function<bool()>& done, double seconds = 10);

}  // namespace shelltest
