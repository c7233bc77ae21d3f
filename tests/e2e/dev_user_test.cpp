// Two desktop windows on one machine are two players unless told to be one.
#include "apps/arcade/dev_user.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "shell/utilities/utilities.h"

namespace e2e {
namespace {

class DevUsers : public ::testing::Test {
protected:
    // The process id keeps test processes running at once out of each other's users; the tests in
    // one process reuse the path, so TearDown empties it between them.
    std::filesystem::path root = std::filesystem::path(::testing::TempDir()) /
                                 ("arcade-users-" + std::to_string(::getpid()));
    void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(DevUsers, EachWindowTakesTheFirstUserNoOtherWindowHolds) {
    // Both results stay alive here, because a user is held for as long as its DevUser object
    // lives.
    auto first = arcade::DevUser::choose(root, "");
    auto second = arcade::DevUser::choose(root, "");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first.value().name(), "dev-user-1");
    EXPECT_EQ(second.value().name(), "dev-user-2");
    EXPECT_NE(first.value().folder(), second.value().folder());
    const shell::DevHostOptions host = second.value().hostOptions();
    EXPECT_EQ(host.userId, "dev-user-2");
    EXPECT_EQ(host.userName, "Dev Ravi");
    EXPECT_EQ(std::filesystem::path(host.walletFile).parent_path(), second.value().folder());
    { auto closed = std::move(first); }
    // The moved-to local died at its closing brace and gave up dev-user-1 while `second` still
    // holds dev-user-2, so the lowest free number is 1, not 3.
    auto third = arcade::DevUser::choose(root, "");
    ASSERT_TRUE(third);
    EXPECT_EQ(third.value().name(), "dev-user-1") << "a closed window's user is free again";
}

TEST_F(DevUsers, AutomaticUsersReadApartByNameAndPicture) {
    // Keeps each chosen user held until the test ends; without it every turn of the loop would get
    // dev-user-1 again.
    std::vector<arcade::DevUser> users;
    std::set<std::string> names, pictures;
    for (int i = 0; i < 14; ++i) {
        auto user = arcade::DevUser::choose(root, "");
        ASSERT_TRUE(user);
        const shell::DevHostOptions host = user.value().hostOptions();
        names.insert(shell::trimmedName(host.userName));
        // Only the first twelve users must differ in picture, while all fourteen must differ in
        // name.
        if (i < 12) pictures.insert(host.userPicture);
        users.push_back(std::move(user).value());
    }
    EXPECT_EQ(names.size(), 14u) << "as a match shows them, trimmed";
    EXPECT_EQ(pictures.size(), 12u);
    // The set sorts as text, and the two-digit numbers make that the numeric order, so its ends
    // are the lowest and highest picture.
    EXPECT_EQ(*pictures.begin(), "avatar_01");
    EXPECT_EQ(*pictures.rbegin(), "avatar_12");
}

// A given name skips the search for a free user: both objects are alive together and still share
// one folder, with the name serving as id and display name.
TEST_F(DevUsers, AUserNamedByTheCommandLineMayPlayInTwoWindows) {
    auto one = arcade::DevUser::choose(root, "asha");
    auto two = arcade::DevUser::choose(root, "asha");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one.value().folder(), two.value().folder());
    EXPECT_EQ(two.value().hostOptions().userId, "asha");
    EXPECT_EQ(two.value().hostOptions().userName, "asha");
}

}  // namespace
}  // namespace e2e
