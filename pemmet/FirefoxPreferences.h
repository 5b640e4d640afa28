#pragma once

#include "platform/core/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// The preference statements of a Firefox profile's "prefs.js" and "user.js":
//   user_pref("browser.download.dir", "/home/me/Fetched \"files\"");
//   user_pref("browser.download.folderList", 2);
//   user_pref("browser.download.useDownloadDir", false);
// ("pref" and "sticky_pref" statements read alike). A value is a string, an
// integer or true/false; strings take double or single quotes and the escapes
// \" \' \\ \/ \b \f \n \r \t \v, \xHH and \uHHHH (with surrogate pairs).
// Comments are "//", "#" to the end of the line and "/* ... */".
//
// The files belong to another program and anyone may edit user.js, so the
// reader is strict and bounded: it walks the text once, a statement it cannot
// read (a bad escape, an integer out of range, a missing parenthesis) is
// skipped up to the next ";", and text that is not UTF-8 in a string spoils
// only that statement. A later statement for the same name wins, as it does
// when Firefox reads prefs.js and then user.js.
class ComVantorel_PemmetFirefoxPreferences {
public:
    static ComVantorel_PemmetFirefoxPreferences parse(const QByteArray& text);

    // Adds the statements of `text` over those already read.
    void merge(const QByteArray& text);

    // The value of `name`: a Bool, Integer or String value, or null when unset.
    platform::Value value(const QString& name) const { return values_.value(name); }
    bool contains(const QString& name) const { return values_.contains(name); }
    qsizetype count() const { return values_.size(); }
    // How many statements were skipped as unreadable.
    int skippedStatements() const { return skipped_; }

private:
    QHash<QString, platform::Value> values_;
    int skipped_ = 0;
};
