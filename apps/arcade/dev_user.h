// Who plays in this window: the dev host's user with a data folder of its own (stored settings
// and the remembered wallet), so two windows on one machine are two players.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/result.h"
#include "shell/devhost/dev_host.h"

namespace arcade {

class DevUser {
public:
    // `name` as given with --user (any window may take it), or empty: the first of dev-user-1,
    // dev-user-2, ... that no other window holds. Folders live below `dataRoot`.
    static engine::Result<DevUser> choose(const std::filesystem::path& dataRoot,
                                          const std::string& name);
    DevUser(DevUser&& other) noexcept;
    DevUser& operator=(DevUser&&) = delete;
    ~DevUser();

    const std::string& name() const { return name_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The dev host's options for this user: login id and name, and the wallet file.
    shell::DevHostOptions hostOptions() const;

private:
    DevUser(std::string name, std::filesystem::path folder, int lock);
    std::string name_;
    std::filesystem::path folder_;
    int lock_ = -1;  // held while this window runs
};

}  // namespace arcade
