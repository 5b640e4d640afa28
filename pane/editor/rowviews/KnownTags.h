#pragma once

#include <QString>
#include <QStringList>

// The tags the rows' tag fields offer for completion: the tags of the
// items in the rule's folder ("user.xdg.tags", read through the file model),
// then every tag a loaded rule set names that is not among them.
//
// A folder is read once per call, its direct items only and at most
// `maxItems` of them, so that a huge folder cannot stall the sheet; items
// whose tags cannot be read are passed over.
class ComVantorel_FerloKnownTags {
public:
    static constexpr int defaultMaxItems = 400;

    static QStringList inFolder(const QString& path, int maxItems = defaultMaxItems);
    static QStringList all(const QString& folder, int maxItems = defaultMaxItems);
};
