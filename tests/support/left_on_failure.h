// Files a test writes beside it (server logs, keys) stay for a look only when the test failed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class LeftOnFailure {
public:
    explicit LeftOnFailure(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    ~LeftOnFailure() {
        if (::testing::Test::HasFailure()) return;
        std::error_code ignored;
        for (const std::string& path : paths_) std::filesystem::remove_all(path, ignored);
    }
    LeftOnFailure(const LeftOnFailure&) = delete;
    LeftOnFailure& operator=(const LeftOnFailure&) = delete;

private:
    std::vector<std::string> paths_;
};

}  // namespace testsupport
