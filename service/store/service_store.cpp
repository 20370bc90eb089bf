/*
 * Maps job states to and from the names kept in the database, and turns a database URL into an
 * open store. The URL's prefix picks the SqlDatabase; SqlServiceStore takes ownership of it and
 * migrates its schema while being built, so a store that is returned is ready for use.
 */
#include "service/store/service_store.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/error.h"
#include "service/store/postgres_database.h"
#include "service/store/sql_service_store.h"
#include "service/store/sqlite_database.h"

namespace quern {

namespace {

// Read in both directions. The store's SQL spells the same names as literals, so a name changed
// here must change there and in the stored rows.
constexpr std::array<std::pair<ServiceJobState, std::string_view>, 7> kStateNames{{
    {ServiceJobState::kQueued, "queued"},
    {ServiceJobState::kChecking, "checking"},
    {ServiceJobState::kPrinting, "printing"},
    {ServiceJobState::kDone, "done"},
    {ServiceJobState::kFailed, "failed"},
    {ServiceJobState::kCancelled, "cancelled"},
    {ServiceJobState::kHeld, "held"},
}};

}  // namespace

std::string_view StateName(ServiceJobState state) {
    for (const auto& [s, name] : kStateNames)
        if (s == state)
            return name;
    return "queued";
}

std::optional<ServiceJobState> StateNamed(std::string_view name) {
    for (const auto& [s, n] : kStateNames)
        if (n == name)
            return s;
    return std::nullopt;
}

bool IsFinal(ServiceJobState state) {
    return state == ServiceJobState::kDone || state == ServiceJobState::kFailed ||
           state == ServiceJobState::kCancelled;
}

std::unique_ptr<ServiceStore> OpenServiceStore(const std::string& url,
                                               const std::string& stateDir) {
    const auto starts = [&](std::string_view prefix) { return url.rfind(prefix, 0) == 0; };
    if (starts("postgresql://") || starts("postgres://")) {
        auto database = std::make_unique<PostgresDatabase>(url);
        // Read before the move below leaves `database` null.
        std::string display = database->Display();
        return std::make_unique<SqlServiceStore>(std::move(database), std::move(display));
    }
    std::string path;
    if (url.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(stateDir, ec);
        // Set before `ec` is tested, so that the error can name the file.
        path = (std::filesystem::path(stateDir) / "quern.sqlite3").string();
        if (ec)
            throw QuernError("Q950", {{"database", path}, {"reason", ec.message()}});
    } else if (starts("sqlite://")) {
        path = url.substr(9);
    } else if (starts("sqlite:")) {
        path = url.substr(7);
    } else {
        throw QuernError("Q954", {{"url", PostgresDisplayUrl(url)}});
    }
    if (path.empty())
        throw QuernError("Q954", {{"url", PostgresDisplayUrl(url)}});
    return std::make_unique<SqlServiceStore>(std::make_unique<SqliteDatabase>(path), path);
}

}  // namespace quern
