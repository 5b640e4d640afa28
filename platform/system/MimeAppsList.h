#pragma once

#include "platform/system/DesktopKeyFile.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace platform {

// One mimeapps.list file: the user's, the administrator's or the
// distribution's choice of applications per MIME type. Groups
// "[Default Applications]", "[Added Associations]" and "[Removed
// Associations]" map a MIME type to desktop file ids. A desktop-specific file
// ("gnome-mimeapps.list") may only name defaults; its other groups are ignored.
// MIME type keys are answered under their canonical names (aliases such as
// "text/xml" merge into "application/xml", first written first).
class MimeAppsList {
public:
    MimeAppsList() = default;
    MimeAppsList(const DesktopKeyFile& file, bool desktopSpecific);

    QStringList defaults(const QString& canonicalMimeType) const { return defaults_.value(canonicalMimeType); }
    QStringList added(const QString& canonicalMimeType) const { return added_.value(canonicalMimeType); }
    QStringList removed(const QString& canonicalMimeType) const { return removed_.value(canonicalMimeType); }
    // Every MIME type that the defaults or added associations name.
    QStringList namedTypes() const;
    bool isDesktopSpecific() const { return desktopSpecific_; }

    // The canonical name of a MIME type by the shared MIME database, or the
    // name lowercased when the database does not know it.
    static QString canonicalMimeType(const QString& name);

private:
    using Table = QHash<QString, QStringList>;
    static Table readGroup(const DesktopKeyFile& file, const QString& group);

    Table defaults_;
    Table added_;
    Table removed_;
    bool desktopSpecific_ = false;
};

} // namespace platform
