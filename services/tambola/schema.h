#pragma once
// Internal to services/tambola: the database schema and the prize categories of a game.
#include <cstdint>
#include <string>
#include <vector>

#include "services/tambola/tambola.h"

namespace arcade::services {

// The same schema in SQLite's and PostgreSQL's dialects.
const Migrations& tambolaMigrations();

// Announced by every write that changes what a game listing shows.
inline constexpr const char* kListingChannel = "tambola_listing";
// Leases among the processes that share a database: one calls each live game's numbers
// (the key plus the game's id), one keeps the demo going.
inline constexpr int64_t kCallerLease = int64_t{0x54616d62} << 32;
inline constexpr int64_t kDemoLease = int64_t{0x54616d63} << 32;

struct CategoryPlan {
    Pattern pattern;
    std::string slug;
    std::string title;
    int sharePercent;  // of the game's prize, split over the category's places
    int allowed;
    bool isDefault;  // the one a leaderboard shows first
};

const std::vector<CategoryPlan>& categoryPlan();
const CategoryPlan* categoryBySlug(const std::string& slug);

}  // namespace arcade::services
