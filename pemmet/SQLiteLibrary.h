#pragma once

#include "platform/core/Error.h"

#include <sqlite3.h>

// The part of SQLite that reading a browser's history uses, opened the first
// time a browser database is read instead of when a program starts: SQLite
// binds some 1,600 symbols when it is loaded, which every start of the
// worker would pay for although few runs look at a download's origin.
//
// Opened once per process (thread-safe) and never closed.
struct ComVantorel_PemmetSQLiteLibrary {
    decltype(&sqlite3_open_v2) openV2 = nullptr;
    decltype(&sqlite3_close_v2) closeV2 = nullptr;
    decltype(&sqlite3_busy_timeout) busyTimeout = nullptr;
    decltype(&sqlite3_db_config) databaseConfig = nullptr;
    decltype(&sqlite3_progress_handler) progressHandler = nullptr;
    decltype(&sqlite3_extended_errcode) extendedErrorCode = nullptr;
    decltype(&sqlite3_errmsg) errorMessage = nullptr;
    decltype(&sqlite3_prepare_v2) prepareV2 = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_bind_text) bindText = nullptr;
    decltype(&sqlite3_column_count) columnCount = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;

    // The library; null when it cannot be opened or lacks a function, with
    // *error saying why.
    static const ComVantorel_PemmetSQLiteLibrary* shared(platform::Error* error);
};
