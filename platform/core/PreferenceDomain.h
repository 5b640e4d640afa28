#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>

#include <memory>

namespace platform {

// One preference domain ("com.vantorel.Ferlo", "com.vantorel.FerloHelper"):
// a dictionary of values kept as the XML property list
// <directory>/<name>.plist, where <directory> is $XDG_CONFIG_HOME (default
// ~/.config) unless a test passes another. The pane, the helper and the
// worker each open the domain and share it through that file.
//
// Reading: every read checks the file's identity (device, inode), its
// modification time (to the nanosecond) and its size, and reloads it when any
// of them changed, so a change made by another process is seen on the next
// read. A missing file is an empty domain.
//
// Writing: every change is a read-modify-write of the file under an
// exclusive flock on the lock file "<name>.plist.lock" beside it, written
// atomically (AtomicFile), so two processes setting different keys at the same
// time lose neither change. The new file takes the place of whatever stands
// at the path: a symbolic link put there is replaced, and the file it points
// at is never written.
//
// A damaged file (unreadable, not a property list, or not a dictionary) is
// reported, not treated as empty: reads answer their fallbacks and damage()
// says what is wrong, and every write fails with that error and leaves the
// file alone, so a later write can never save a near-empty domain over the
// user's settings. Once the file is repaired or removed, the next read
// picks it up again.
//
// Values handed out are copies: changing an answered array or dictionary does
// not change the domain. Thread-safe.
class PreferenceDomain {
public:
    // `directory` empty: defaultDirectory().
    explicit PreferenceDomain(const QString& name, const QString& directory = QString());
    ~PreferenceDomain();
    PreferenceDomain(const PreferenceDomain&) = delete;
    PreferenceDomain& operator=(const PreferenceDomain&) = delete;

    // $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    static QString defaultDirectory();

    QString name() const;
    QString filePath() const;

    // The value for `key`, null when absent (or the file is damaged).
    Value value(const QString& key) const;
    bool contains(const QString& key) const { return !value(key).isNull(); }
    // A copy of every value.
    Dictionary dictionaryRepresentation() const;

    // Typed reads: the fallback when the key is absent or holds another kind.
    // Numbers convert among themselves (a real truncates toward zero).
    bool boolValue(const QString& key, bool fallback = false) const;
    qint64 integerValue(const QString& key, qint64 fallback = 0) const;
    double doubleValue(const QString& key, double fallback = 0.0) const;
    QString stringValue(const QString& key, const QString& fallback = QString()) const;
    Date dateValue(const QString& key, Date fallback = Date()) const;
    QByteArray dataValue(const QString& key, const QByteArray& fallback = QByteArray()) const;
    Array arrayValue(const QString& key, const Array& fallback = Array()) const;
    Dictionary dictionaryValue(const QString& key, const Dictionary& fallback = Dictionary()) const;

    // Stores a copy of `value` under `key` and writes the file; a null value
    // removes the key. Fails (and changes nothing) when the value cannot be
    // kept in a property list, the file is damaged or cannot be written.
    bool setValue(const QString& key, const Value& value, Error* error = nullptr);
    bool removeValue(const QString& key, Error* error = nullptr);

    // Drops what is cached and reads the file again. Writes need no
    // synchronize: each one is on disk when it returns. False with `error`
    // set when the file is damaged or cannot be read.
    bool synchronize(Error* error = nullptr);

    // Why the file cannot be used, or an unset Error when it can (a missing
    // file is fine).
    Error damage() const;
    bool isDamaged() const { return damage().isSet(); }

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace platform
