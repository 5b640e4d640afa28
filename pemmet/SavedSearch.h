#pragma once

#include "platform/core/Date.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class MetadataReader;
}

// What a saved-search file (".savedSearch") asks for: the folders to search
// and the criteria every result must meet.
//
// The file is an XML (or binary) property list whose root dictionary holds
// exactly two keys:
//   "scopes"  an array of absolute folder paths, at least one;
//   "query"   a dictionary of criteria, all of which must hold (an empty
//             dictionary matches every item):
//     "nameContains"          string: the file name contains it, ignoring case
//     "contentTypeConformsTo" string: the content type is this type
//                             identifier or conforms to it ("public.image")
//     "tagsContain"           string: one of the file's tags is it, ignoring case
//     "modifiedWithinDays"    number above 0: the file was modified (its
//                             modification time) no earlier than that many
//                             days before now
//     "sizeGreaterThan"       integer of 0 or more: more bytes than that
//     "sizeLessThan"          integer of 0 or more: fewer bytes than that
//                             (a folder has no size, so it never meets a size criterion)
// For example:
//   <plist version="1.0"><dict>
//     <key>scopes</key><array><string>/home/ann/Downloads</string></array>
//     <key>query</key><dict>
//       <key>contentTypeConformsTo</key><string>com.adobe.pdf</string>
//       <key>modifiedWithinDays</key><integer>7</integer>
//     </dict>
//   </dict></plist>
// Any other key, a value of another kind or out of range, or a file that is
// not such a property list, is refused with an error that says what is
// wrong: a typing slip must not quietly widen a search whose results rules
// act on.
class ComVantorel_PemmetSavedSearch {
public:
    // The largest saved-search file read.
    static constexpr qint64 maxFileBytes = 1 << 20;

    static std::optional<ComVantorel_PemmetSavedSearch> readFromPath(const QString& path, platform::Error* error);

    const QStringList& scopes() const { return scopes_; }

    // Whether the item meets every criterion, "now" being `now`. Reads only
    // the attributes the criteria need, cheapest first.
    bool matches(platform::MetadataReader& item, platform::Date now) const;

private:
    ComVantorel_PemmetSavedSearch() = default;
    bool readCriterion(const QString& key, const platform::Value& value, QString* problem);

    QStringList scopes_;
    QString nameContains_;
    QString contentType_;
    QString tag_;
    std::optional<double> modifiedWithinDays_;
    std::optional<qint64> sizeGreaterThan_;
    std::optional<qint64> sizeLessThan_;
};
