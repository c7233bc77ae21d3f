// A folder of its own under the system's temporary folder, for one headless App's stored data;
// removed with everything in it at the end. Apart from the runner, so that test fixtures use it
// without the runner.
#pragma once

#include <filesystem>
#include <string_view>

namespace sim {

class TempFolder {
public:
    // Named `prefix`, the process id and a count, so runs side by side never share one.
    explicit TempFolder(std::string_view prefix = "arcade-sim");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace sim
