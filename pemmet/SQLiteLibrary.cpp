#include "pemmet/SQLiteLibrary.h"

#include "platform/core/LazyLibrary.h"

namespace {

struct Loaded {
    platform::LazyLibrary library{"libsqlite3.so.0"};
    ComVantorel_PemmetSQLiteLibrary functions;
    bool complete = false;

    Loaded()
    {
        ComVantorel_PemmetSQLiteLibrary& f = functions;
        complete = library.resolve("sqlite3_open_v2", &f.openV2) && library.resolve("sqlite3_close_v2", &f.closeV2)
            && library.resolve("sqlite3_busy_timeout", &f.busyTimeout)
            && library.resolve("sqlite3_db_config", &f.databaseConfig)
            && library.resolve("sqlite3_progress_handler", &f.progressHandler)
            && library.resolve("sqlite3_extended_errcode", &f.extendedErrorCode)
            && library.resolve("sqlite3_errmsg", &f.errorMessage)
            && library.resolve("sqlite3_prepare_v2", &f.prepareV2)
            && library.resolve("sqlite3_finalize", &f.finalize)
            && library.resolve("sqlite3_bind_text", &f.bindText)
            && library.resolve("sqlite3_column_count", &f.columnCount) && library.resolve("sqlite3_step", &f.step)
            && library.resolve("sqlite3_column_text", &f.columnText)
            && library.resolve("sqlite3_column_bytes", &f.columnBytes);
    }
};

} // namespace

const ComVantorel_PemmetSQLiteLibrary* ComVantorel_PemmetSQLiteLibrary::shared(platform::Error* error)
{
    // Opened by the first caller; the others wait for it.
    static const Loaded loaded;
    if (!loaded.complete) {
        platform::fail(error, {QStringLiteral("SQLite"), SQLITE_CANTOPEN, loaded.library.problem()});
        return nullptr;
    }
    return &loaded.functions;
}
