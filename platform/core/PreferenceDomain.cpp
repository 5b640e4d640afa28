#include "platform/core/PreferenceDomain.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/FileStamp.h"
#include "platform/core/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A preferences file larger than this is taken for damage, not read.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;

// The file as it is now: its values, or why they cannot be had.
struct Snapshot {
    Dictionary values;
    FileStamp stamp;
    Error damage;
};

bool isValidName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

// Holds an exclusive flock on the domain's lock file while it lives.
class WriteLock {
public:
    bool acquire(const QString& path, Error* error)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            return fail(error, posixError(errno, QStringLiteral("Could not open the lock file %1").arg(path)));
        int result;
        do
            result = ::flock(fd_, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result != 0)
            return fail(error, posixError(errno, QStringLiteral("Could not lock %1").arg(path)));
        return true;
    }
    ~WriteLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    int fd_ = -1;
};

} // namespace

struct PreferenceDomain::State {
    QString name;
    QString path;
    Error invalid;

    mutable std::mutex mutex;
    mutable bool loaded = false;
    mutable FileStamp stamp;
    mutable Dictionary values;
    mutable Error damage;

    Snapshot load() const
    {
        Snapshot snapshot;
        QByteArray data;
        struct stat st {};
        Error error;
        if (!AtomicFile::read(path, maxFileSize, &data, &error, &st)) {
            if (error.domain == QLatin1String("NSPOSIXErrorDomain") && error.code == ENOENT)
                return snapshot;
            snapshot.damage = error;
            return snapshot;
        }
        snapshot.stamp = FileStamp::of(st);
        const Value root = PropertyList::read(data, &error);
        if (root.isNull()) {
            snapshot.damage = Error{error.domain, error.code,
                                    QStringLiteral("The preferences file %1 is damaged: %2").arg(path, error.description)};
        } else if (!root.isDictionary()) {
            snapshot.damage = Error{QStringLiteral("PropertyList"), 2,
                                    QStringLiteral("The preferences file %1 does not hold a dictionary").arg(path)};
        } else {
            snapshot.values = root.toDictionary();
        }
        return snapshot;
    }

    void apply(Snapshot snapshot) const
    {
        values = std::move(snapshot.values);
        stamp = snapshot.stamp;
        damage = std::move(snapshot.damage);
        loaded = true;
    }

    // Brings the cache up to date with the file; the caller holds `mutex`.
    void refresh() const
    {
        if (invalid.isSet())
            return;
        struct stat st {};
        FileStamp now;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            now = FileStamp::of(st);
        } else if (errno != ENOENT) {
            apply(Snapshot{Dictionary(), FileStamp(), posixError(errno, QStringLiteral("Could not examine %1").arg(path))});
            loaded = false; // try again on the next read
            return;
        }
        if (!loaded || now != stamp)
            apply(load());
    }

    Value cachedValue(const QString& key) const
    {
        std::lock_guard lock(mutex);
        refresh();
        return values.value(key).deepCopy();
    }

    // Sets (or, for a null value, removes) `key` in the file as it is on disk
    // under the write lock.
    bool change(const QString& key, const Value& value, Error* error)
    {
        std::lock_guard lock(mutex);
        if (invalid.isSet())
            return fail(error, invalid);
        // Opening the lock file reports a folder that could not be made.
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteLock writeLock;
        if (!writeLock.acquire(path + QStringLiteral(".lock"), error))
            return false;
        Snapshot current = load();
        if (current.damage.isSet()) {
            const Error damageError = current.damage;
            apply(std::move(current));
            return fail(error, damageError);
        }
        Dictionary next = current.values.copy();
        if (value.isNull() && !next.contains(key)) {
            apply(std::move(current));
            return true;
        }
        if (value.isNull())
            next.remove(key);
        else
            next.setValue(key, value.deepCopy());
        const QByteArray bytes = PropertyList::write(next, PropertyListFormat::Xml, error);
        if (bytes.isEmpty() || !AtomicFile::writeReplacingLink(path, bytes, error)) {
            apply(std::move(current));
            return false;
        }
        struct stat st {};
        const bool written = ::stat(QFile::encodeName(path).constData(), &st) == 0;
        apply(Snapshot{next, written ? FileStamp::of(st) : FileStamp(), Error()});
        loaded = written;
        return true;
    }
};

PreferenceDomain::PreferenceDomain(const QString& name, const QString& directory) : d_(std::make_unique<State>())
{
    d_->name = name;
    d_->path = QDir(directory.isEmpty() ? defaultDirectory() : directory).filePath(name + QStringLiteral(".plist"));
    if (!isValidName(name))
        d_->invalid = Error{QStringLiteral("NSPOSIXErrorDomain"), EINVAL,
                            QStringLiteral("\"%1\" cannot name a preference domain").arg(name)};
}

PreferenceDomain::~PreferenceDomain() = default;

QString PreferenceDomain::defaultDirectory()
{
    const QString configured = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString PreferenceDomain::name() const { return d_->name; }

QString PreferenceDomain::filePath() const { return d_->path; }

Value PreferenceDomain::value(const QString& key) const { return d_->cachedValue(key); }

Dictionary PreferenceDomain::dictionaryRepresentation() const
{
    std::lock_guard lock(d_->mutex);
    d_->refresh();
    return d_->values.deepCopy();
}

bool PreferenceDomain::boolValue(const QString& key, bool fallback) const { return value(key).toBool(fallback); }

qint64 PreferenceDomain::integerValue(const QString& key, qint64 fallback) const
{
    return value(key).toInteger(fallback);
}

double PreferenceDomain::doubleValue(const QString& key, double fallback) const { return value(key).toReal(fallback); }

QString PreferenceDomain::stringValue(const QString& key, const QString& fallback) const
{
    return value(key).toString(fallback);
}

Date PreferenceDomain::dateValue(const QString& key, Date fallback) const { return value(key).toDate(fallback); }

QByteArray PreferenceDomain::dataValue(const QString& key, const QByteArray& fallback) const
{
    return value(key).toData(fallback);
}

Array PreferenceDomain::arrayValue(const QString& key, const Array& fallback) const
{
    const Value v = value(key);
    return v.isArray() ? v.toArray() : fallback;
}

Dictionary PreferenceDomain::dictionaryValue(const QString& key, const Dictionary& fallback) const
{
    const Value v = value(key);
    return v.isDictionary() ? v.toDictionary() : fallback;
}

bool PreferenceDomain::setValue(const QString& key, const Value& value, Error* error)
{
    return d_->change(key, value, error);
}

bool PreferenceDomain::removeValue(const QString& key, Error* error) { return d_->change(key, Value(), error); }

bool PreferenceDomain::synchronize(Error* error)
{
    std::lock_guard lock(d_->mutex);
    if (d_->invalid.isSet())
        return fail(error, d_->invalid);
    d_->loaded = false;
    d_->refresh();
    return d_->damage.isSet() ? fail(error, d_->damage) : true;
}

Error PreferenceDomain::damage() const
{
    std::lock_guard lock(d_->mutex);
    if (d_->invalid.isSet())
        return d_->invalid;
    d_->refresh();
    return d_->damage;
}

} // namespace platform
