/*
 * Makes a fresh temporary directory and deletes it on destruction.
 */
#include "sim/runner/temp_folder.h"

#include <unistd.h>

#include <atomic>
#include <string>

namespace sim {

TempFolder::TempFolder(std::string_view prefix) {
    static std::atomic<int> counter{0};
    path_ =
        std::filesystem::temp_directory_path() /
        (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A reused process id could find an old run's files here.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // Destructors must not throw, so removal errors are dropped.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace sim
