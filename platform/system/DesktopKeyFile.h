#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The key file format of freedesktop desktop entries, shared by `.desktop`
// files and mimeapps.list: "[Group]" headers, "Key=Value" and
// "Key[locale]=Value" lines, "#" comments. Files come from anyone who can
// install software, so the reader is lenient and bounded: a line of no known
// shape (or not UTF-8, or with a NUL byte, or before the first group) is skipped and its
// number kept in skippedLines(); a repeated group continues the first one; a
// repeated key keeps its first value; files over maxFileSize are refused.
class DesktopKeyFile {
public:
    static constexpr qint64 maxFileSize = 1024 * 1024;

    static DesktopKeyFile parse(const QByteArray& text);
    // Reads and parses `path`; empty for a missing, special or oversized file.
    static std::optional<DesktopKeyFile> load(const QString& path, Error* error);

    // Group names in the order they first appear.
    QStringList groups() const;
    bool hasGroup(const QString& group) const { return groupIndex_.contains(group); }
    // Keys of `group` in file order, localised ones with their "[locale]".
    QStringList keys(const QString& group) const;
    bool hasKey(const QString& group, const QString& key) const;

    // The value as written (escapes untouched), "" when absent.
    QString rawValue(const QString& group, const QString& key) const;
    // The value with the escapes \s \n \t \r \\ resolved.
    QString string(const QString& group, const QString& key) const;
    // The value for the best match of `locale` ("de_DE.UTF-8@euro" tries
    // de_DE@euro, de_DE, de@euro, de) and else the unlocalised value.
    QString localeString(const QString& group, const QString& key, const QString& locale) const;
    // A ";"-separated list ("\;" is a literal ";"); empty elements are dropped.
    QStringList stringList(const QString& group, const QString& key) const;
    QStringList localeStringList(const QString& group, const QString& key, const QString& locale) const;
    // "true"/"1" and "false"/"0"; anything else answers `fallback`.
    bool boolean(const QString& group, const QString& key, bool fallback = false) const;

    // 1-based numbers of the lines that were skipped as malformed.
    QList<int> skippedLines() const { return skippedLines_; }

    static QString unescape(const QString& raw);
    // `value` as a single-line string value: "\\", line breaks and tabs
    // escaped, and a leading blank as "\s" so that it is not trimmed away.
    static QString escape(const QString& value);
    static QStringList splitList(const QString& raw);
    // The keys suffixes tried for `locale`, best first (without the bare key).
    static QStringList localeVariants(const QString& locale);
    // The message locale of an environment: $LC_ALL, $LC_MESSAGES, then $LANG.
    static QString messagesLocale(const QProcessEnvironment& environment);

private:
    struct Group {
        QString name;
        QList<QPair<QString, QString>> entries;
        QHash<QString, qsizetype> index;
    };

    const Group* group(const QString& name) const;
    QString localisedKey(const QString& group, const QString& key, const QString& locale) const;
    void parseLine(const QByteArray& line, int number, qsizetype* current);

    QList<Group> groups_;
    QHash<QString, qsizetype> groupIndex_;
    QList<int> skippedLines_;
};

} // namespace platform
