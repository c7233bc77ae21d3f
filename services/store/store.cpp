/*
 * Chooses the engine from the location's prefix alone, then passes on only that engine's
 * migrations and returns its result unchanged, failures included.
 */
#include "services/store/store.h"

#include "services/store/postgres.h"
#include "services/store/sqlite.h"

namespace arcade::services {

bool Database::isPostgresql(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

Result<std::unique_ptr<Database>> Database::open(const std::string& location,
                                                 const Migrations& migrations) {
    if (isPostgresql(location)) return PgDatabase::open(location, migrations.postgresql);
    return SqliteDatabase::open(location, migrations.sqlite);
}

}  // namespace arcade::services
