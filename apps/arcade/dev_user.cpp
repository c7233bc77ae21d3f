#include "apps/arcade/dev_user.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace arcade {
namespace {

constexpr int kAutomaticUsers = 99;
constexpr std::string_view kAutomaticPrefix = "dev-user-";

// The automatic users' names, one picture each: two windows of a match read apart, also
// trimmed to eight letters, and none of them is a bot's name.
constexpr std::array<std::string_view, 12> kDevNames = {
    "Tara", "Ravi", "Zoya", "Manu", "Noor", "Yash", "Lila", "Omar", "Ira", "Jai", "Uma", "Sam"};

// The user's folder, made if need be, and a lock on it: -1 when another window holds it.
engine::Result<int> lockFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return engine::Error{"cannot make " + folder.string() + ": " + error.message()};
    const std::string lockFile = (folder / "window.lock").string();
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return engine::Error{"cannot open " + lockFile};
    // Without LOCK_NB a second window would hang here until the first one closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

engine::Result<DevUser> DevUser::choose(const std::filesystem::path& dataRoot,
                                        const std::string& name) {
    const std::filesystem::path users = dataRoot / "users";
    if (!name.empty()) {
        auto lock = lockFolder(users / name);
        if (!lock) return engine::Error{lock.error()};
        // A user asked for by name may play in two windows; the lobby never seats him against
        // himself.
        return DevUser(name, users / name, lock.value());
    }
    for (int i = 1; i <= kAutomaticUsers; ++i) {
        const std::string candidate = std::string(kAutomaticPrefix) + std::to_string(i);
        auto lock = lockFolder(users / candidate);
        if (!lock) return engine::Error{lock.error()};
        if (lock.value() >= 0) return DevUser(candidate, users / candidate, lock.value());
    }
    return engine::Error{"every dev user is taken by another window: choose one with --user"};
}

DevUser::DevUser(std::string name, std::filesystem::path folder, int lock)
    : name_(std::move(name)), folder_(std::move(folder)), lock_(lock) {}

DevUser::DevUser(DevUser&& other) noexcept
    : name_(std::move(other.name_)), folder_(std::move(other.folder_)), lock_(other.lock_) {
    // Otherwise the moved-from object's destructor would close the descriptor and drop the lock.
    other.lock_ = -1;
}

DevUser::~DevUser() {
    if (lock_ >= 0) ::close(lock_);
}

shell::DevHostOptions DevUser::hostOptions() const {
    shell::DevHostOptions options;
    options.userId = name_;
    options.userName = name_;
    options.walletFile = (folder_ / "wallet").string();
    if (!name_.starts_with(kAutomaticPrefix)) return options;
    const int number = std::atoi(name_.c_str() + kAutomaticPrefix.size());
    if (number < 1) return options;
    const auto index = static_cast<std::size_t>(number - 1);
    options.userName = index < kDevNames.size() ? "Dev " + std::string(kDevNames[index])
                                                : "Dev " + std::to_string(number);
    char picture[16];
    std::snprintf(picture, sizeof picture, "avatar_%02zu", index % kDevNames.size() + 1);
    options.userPicture = picture;
    return options;
}

}  // namespace arcade
