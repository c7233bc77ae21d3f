#pragma once
// Internal to services/tambola: the database schema and the prize categories of a game.
#include <string>
#include <vector>

#include "services/tambola/tambola.h"

namespace arcade::services {

const std::vector<std::string>& tambolaMigrations();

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
