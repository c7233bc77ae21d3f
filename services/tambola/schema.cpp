/*
 * Holds the database schema as an ordered list of SQL steps, and the fixed table of prize
 * categories. The scheduler looks stored categories up in that table by slug to learn which
 * pattern to judge. The slugs thus tie database rows to code and have to stay the same on both
 * sides.
 */
#include "services/tambola/schema.h"

namespace arcade::services {

// Append only: a released step never changes, later changes are new steps.
const std::vector<std::string>& tambolaMigrations() {
    // The constraints back up the rules of the game: a number cannot be called twice in one game,
    // two calls cannot share an index, and a ticket cannot win the same category twice. A cell's
    // value may be NULL, which is how a blank is stored. Columns added by a later step need
    // defaults because rows may already exist; an empty draw_order makes parseOrder return an
    // empty vector, which selects drawing call by call.
    static const std::vector<std::string> steps = {
        R"sql(
CREATE TABLE presenters (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    voice TEXT NOT NULL,
    pack_version TEXT NOT NULL DEFAULT '');
CREATE TABLE voice_files (
    presenter_id INTEGER NOT NULL REFERENCES presenters(id),
    ball_number INTEGER NOT NULL CHECK (ball_number BETWEEN 1 AND 90),
    file_name TEXT NOT NULL,
    PRIMARY KEY (presenter_id, ball_number));
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    user_code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL);
CREATE TABLE games (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    picture TEXT NOT NULL,
    prize_rupees INTEGER NOT NULL,
    max_tickets_allowed INTEGER NOT NULL CHECK (max_tickets_allowed >= 1),
    published_time INTEGER NOT NULL,
    presenter_id INTEGER NOT NULL REFERENCES presenters(id),
    status TEXT NOT NULL DEFAULT 'upcoming' CHECK (status IN ('upcoming', 'live', 'completed')),
    participant_count INTEGER NOT NULL DEFAULT 0,
    ended_time INTEGER,
    end_msg TEXT NOT NULL DEFAULT '');
CREATE INDEX games_by_status ON games (status, published_time);
CREATE TABLE prize_categories (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id),
    position INTEGER NOT NULL,
    slug TEXT NOT NULL,
    title TEXT NOT NULL,
    is_default INTEGER NOT NULL,
    total_winner_allowed INTEGER NOT NULL,
    prize_paise INTEGER NOT NULL,
    winner_count INTEGER NOT NULL DEFAULT 0,
    UNIQUE (game_id, slug));
CREATE TABLE tickets (
    id INTEGER PRIMARY KEY,
    game_id INTEGER NOT NULL REFERENCES games(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    created_time INTEGER NOT NULL);
CREATE INDEX tickets_by_owner ON tickets (game_id, user_id);
CREATE TABLE ticket_cells (
    id INTEGER PRIMARY KEY,
    ticket_id INTEGER NOT NULL REFERENCES tickets(id),
    row INTEGER NOT NULL,
    col INTEGER NOT NULL,
    value INTEGER,
    UNIQUE (ticket_id, row, col));
CREATE TABLE called_numbers (
    game_id INTEGER NOT NULL REFERENCES games(id),
    call_index INTEGER NOT NULL,
    number INTEGER NOT NULL CHECK (number BETWEEN 1 AND 90),
    called_time INTEGER NOT NULL,
    PRIMARY KEY (game_id, call_index),
    UNIQUE (game_id, number));
CREATE TABLE winners (
    id INTEGER PRIMARY KEY,
    category_id INTEGER NOT NULL REFERENCES prize_categories(id),
    ticket_id INTEGER NOT NULL REFERENCES tickets(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    call_index INTEGER NOT NULL,
    prize_paise INTEGER NOT NULL,
    UNIQUE (category_id, ticket_id));
)sql",
        R"sql(
INSERT INTO presenters (id, name, voice) VALUES (1, 'Asha', 'en-gb+Annie');
INSERT INTO presenters (id, name, voice) VALUES (2, 'Vikram', 'en-us+david');
)sql",
        // Each game's own call pace, and its draw fixed in advance with a published
        // commitment; games from before keep an empty draw and are drawn call by call.
        R"sql(
ALTER TABLE games ADD COLUMN call_interval INTEGER NOT NULL DEFAULT 5;
ALTER TABLE games ADD COLUMN draw_order TEXT NOT NULL DEFAULT '';
ALTER TABLE games ADD COLUMN draw_salt TEXT NOT NULL DEFAULT '';
ALTER TABLE games ADD COLUMN draw_commitment TEXT NOT NULL DEFAULT '';
)sql",
    };
    return steps;
}

// Built on the first call and never changed, so references and pointers into it stay valid while
// the program runs.
const std::vector<CategoryPlan>& categoryPlan() {
    // Changing a slug here would leave stored rows with the old one unmatched, and loadLiveGame
    // would skip them. The scheduler also names full_house literally when it gathers the winners
    // for the end message.
    static const std::vector<CategoryPlan> plan = {
        {Pattern::EarlyFive, "early_five", "Early Five", 10, 3, false},
        {Pattern::TopLine, "top_line", "Top Line", 15, 2, false},
        {Pattern::MiddleLine, "middle_line", "Middle Line", 15, 2, false},
        {Pattern::BottomLine, "bottom_line", "Bottom Line", 15, 2, false},
        {Pattern::FourCorners, "four_corners", "Four Corners", 10, 2, false},
        {Pattern::FullHouse, "full_house", "Full House", 35, 1, true},
    };
    return plan;
}

// Compares slugs exactly, including case, and returns a pointer into the static table that the
// caller must not free. An unknown slug gives nullptr, which callers have to check before use. A
// plain scan is enough for so short a table.
const CategoryPlan* categoryBySlug(const std::string& slug) {
    for (const CategoryPlan& category : categoryPlan())
        if (category.slug == slug) return &category;
    return nullptr;
}

}  // namespace arcade::services
