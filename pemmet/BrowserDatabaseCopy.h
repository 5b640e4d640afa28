#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

struct sqlite3;
struct ComVantorel_PemmetSQLiteLibrary;

// A private, read-only copy of a browser's SQLite database. A running browser
// keeps its history locked and changes it at any moment, so the database is
// never opened where it lies: it is copied, with its write-ahead log
// ("<name>-wal") when there is one, into a new folder that only this user can
// enter, and the copy is opened read-only. The folder and everything in it
// are removed when the object goes.
//
// The file is another program's data and treated as hostile: the copy is
// bounded in size, only regular files are copied (never waiting on a FIFO),
// the schema is not trusted (SQLite's defensive mode, no functions with side
// effects from views or triggers), and every query is cut off after a budget
// of SQLite steps, so a damaged or crafted file ends in an error, never in a
// crash or a hang.
//
// The copy of a log that holds transactions not yet written back is read
// together with the database (SQLite applies it); only when no log is present
// is the copy opened in SQLite's immutable mode, which would skip a log.
class ComVantorel_PemmetBrowserDatabaseCopy {
public:
    struct Limits {
        qint64 maxBytes;  // database and log together
        qint64 maxSteps;  // per query, in thousands of SQLite virtual-machine steps
    };

    // Copies `databasePath` below `temporaryRoot` and opens the copy; null with
    // an error when the file is missing, too large, not a regular file, or
    // cannot be copied or opened. Whether it is a database at all shows at
    // the first query.
    static std::unique_ptr<ComVantorel_PemmetBrowserDatabaseCopy> open(const QString& databasePath,
                                                                       const QString& temporaryRoot,
                                                                       const Limits& limits, platform::Error* error);
    ~ComVantorel_PemmetBrowserDatabaseCopy();
    ComVantorel_PemmetBrowserDatabaseCopy(const ComVantorel_PemmetBrowserDatabaseCopy&) = delete;
    ComVantorel_PemmetBrowserDatabaseCopy& operator=(const ComVantorel_PemmetBrowserDatabaseCopy&) = delete;

    // The folder holding the copy (removed with the object).
    QString folderPath() const { return folder_.path(); }

    // Called with each result row, every column as text (NULL as ""); answers
    // false to stop early.
    using RowVisitor = std::function<bool(const QStringList& columns)>;

    // Runs one statement with `parameters` bound as text to ?1, ?2, ...
    // Fails for a file that is no database, a missing table or column, damage
    // found on the way, or a query past the step budget.
    bool forEachRow(const char* sql, const QStringList& parameters, const RowVisitor& visit,
                    platform::Error* error) const;

private:
    ComVantorel_PemmetBrowserDatabaseCopy(const QString& temporaryRoot, qint64 maxSteps);
    bool openCopy(const QString& copyPath, bool withLog, platform::Error* error);
    platform::Error sqliteError(const QString& what) const;
    static int countStep(void* copy);

    QTemporaryDir folder_;
    qint64 maxSteps_;
    const ComVantorel_PemmetSQLiteLibrary* sqlite_ = nullptr;
    sqlite3* db_ = nullptr;
    mutable qint64 stepsTaken_ = 0;
};
