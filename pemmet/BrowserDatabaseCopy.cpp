#include "pemmet/BrowserDatabaseCopy.h"

#include "pemmet/SQLiteLibrary.h"
#include "platform/files/FileDescriptor.h"

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Error;
using platform::FileDescriptor;
using platform::fail;
using platform::posixError;

namespace {

// SQLite calls the step counter once per this many virtual-machine steps.
constexpr int stepsPerCall = 1000;

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Copies the regular file at `source` to the new file `target`, taking at
// most `*budget` bytes (and charging what it took). A file that grows past
// the budget while it is read fails too.
bool copyBounded(const QString& source, const QString& target, qint64* budget, Error* error)
{
    const FileDescriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.get() < 0)
        return fail(error, posixError(errno, QStringLiteral("Could not open %1").arg(source)));
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return fail(error, posixError(errno, QStringLiteral("Could not read the status of %1").arg(source)));
    if (!S_ISREG(info.st_mode))
        return fail(error, posixError(EINVAL, QStringLiteral("%1 is not a regular file").arg(source)));
    if (info.st_size > *budget)
        return fail(error, posixError(EFBIG, QStringLiteral("%1 is too large to copy").arg(source)));
    const FileDescriptor out(::open(QFile::encodeName(target).constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0)
        return fail(error, posixError(errno, QStringLiteral("Could not create %1").arg(target)));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(error, posixError(errno, QStringLiteral("Could not read %1").arg(source)));
        if (got == 0)
            return true;
        if (got > *budget)
            return fail(error, posixError(EFBIG, QStringLiteral("%1 is too large to copy").arg(source)));
        *budget -= got;
        if (!writeAll(out.get(), buffer, got))
            return fail(error, posixError(errno, QStringLiteral("Could not write %1").arg(target)));
    }
}

bool isPresent(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

ComVantorel_PemmetBrowserDatabaseCopy::ComVantorel_PemmetBrowserDatabaseCopy(const QString& temporaryRoot,
                                                                             qint64 maxSteps)
    : folder_(temporaryRoot + QStringLiteral("/pemmet-browser-XXXXXX")), maxSteps_(maxSteps)
{
}

ComVantorel_PemmetBrowserDatabaseCopy::~ComVantorel_PemmetBrowserDatabaseCopy()
{
    if (db_)
        sqlite_->closeV2(db_);
}

std::unique_ptr<ComVantorel_PemmetBrowserDatabaseCopy>
ComVantorel_PemmetBrowserDatabaseCopy::open(const QString& databasePath, const QString& temporaryRoot,
                                            const Limits& limits, Error* error)
{
    const ComVantorel_PemmetSQLiteLibrary* sqlite = ComVantorel_PemmetSQLiteLibrary::shared(error);
    if (!sqlite)
        return nullptr;
    std::unique_ptr<ComVantorel_PemmetBrowserDatabaseCopy> copy(
        new ComVantorel_PemmetBrowserDatabaseCopy(temporaryRoot, limits.maxSteps));
    copy->sqlite_ = sqlite;
    if (!copy->folder_.isValid()) {
        fail(error, posixError(EACCES, QStringLiteral("Could not make a private folder below %1: %2")
                                           .arg(temporaryRoot, copy->folder_.errorString())));
        return nullptr;
    }
    // The name is ours, so nothing in the browser's file name reaches a path.
    const QString copyPath = copy->folder_.filePath(QStringLiteral("copy.sqlite"));
    qint64 budget = limits.maxBytes;
    if (!copyBounded(databasePath, copyPath, &budget, error))
        return nullptr;
    const QString logPath = databasePath + QStringLiteral("-wal");
    const bool withLog = isPresent(logPath);
    if (withLog && !copyBounded(logPath, copyPath + QStringLiteral("-wal"), &budget, error))
        return nullptr;
    if (!copy->openCopy(copyPath, withLog, error))
        return nullptr;
    return copy;
}

bool ComVantorel_PemmetBrowserDatabaseCopy::openCopy(const QString& copyPath, bool withLog, Error* error)
{
    QString uri = QString::fromLatin1(QUrl::fromLocalFile(copyPath).toEncoded());
    if (!withLog)
        uri += QStringLiteral("?immutable=1");
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    if (sqlite_->openV2(uri.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK)
        return fail(error, sqliteError(QStringLiteral("Could not open the copy of a browser database")));
    sqlite_->busyTimeout(db_, 0);
    sqlite_->databaseConfig(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite_->databaseConfig(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite_->databaseConfig(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite_->databaseConfig(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite_->progressHandler(db_, stepsPerCall, &ComVantorel_PemmetBrowserDatabaseCopy::countStep, this);
    return true;
}

int ComVantorel_PemmetBrowserDatabaseCopy::countStep(void* copy)
{
    auto* self = static_cast<ComVantorel_PemmetBrowserDatabaseCopy*>(copy);
    return ++self->stepsTaken_ > self->maxSteps_ ? 1 : 0;
}

Error ComVantorel_PemmetBrowserDatabaseCopy::sqliteError(const QString& what) const
{
    const int code = db_ ? sqlite_->extendedErrorCode(db_) : SQLITE_NOMEM;
    const QString message = db_ ? QString::fromUtf8(sqlite_->errorMessage(db_)) : QStringLiteral("out of memory");
    return Error{QStringLiteral("SQLite"), code, what + QStringLiteral(": ") + message};
}

bool ComVantorel_PemmetBrowserDatabaseCopy::forEachRow(const char* sql, const QStringList& parameters,
                                                       const RowVisitor& visit, Error* error) const
{
    stepsTaken_ = 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite_->prepareV2(db_, sql, -1, &statement, nullptr) != SQLITE_OK || !statement) {
        sqlite_->finalize(statement);
        return fail(error, sqliteError(QStringLiteral("Could not query a browser database")));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite_->finalize);
    for (int i = 0; i < parameters.size(); ++i) {
        const QByteArray text = parameters.at(i).toUtf8();
        if (sqlite_->bindText(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            return fail(error, sqliteError(QStringLiteral("Could not query a browser database")));
    }
    const int columnCount = sqlite_->columnCount(statement);
    for (;;) {
        const int step = sqlite_->step(statement);
        if (step == SQLITE_DONE)
            return true;
        if (step != SQLITE_ROW)
            return fail(error, sqliteError(QStringLiteral("Could not read a browser database")));
        QStringList columns;
        columns.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite_->columnText(statement, c));
            columns.append(text ? QString::fromUtf8(text, sqlite_->columnBytes(statement, c)) : QString());
        }
        if (!visit(columns))
            return true;
    }
}
