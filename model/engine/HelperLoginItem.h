#pragma once

#include "platform/system/AutostartEntry.h"

#include <QString>

// The helper's login item: the autostart entry that starts the bundle's
// helper when the user logs in. The settings window registers it whenever it
// deploys the helper and removes it when it ends the helper for good; the
// bundle carries the same entry among its Resources. Header only, so that
// the settings host, which links no model library, writes the same entry.
class ComVantorel_FerloHelperLoginItem {
public:
    ComVantorel_FerloHelperLoginItem() = delete;

    // The entry's file name below $XDG_CONFIG_HOME/autostart (the helper's
    // bundle identifier; the uninstall moves it to the Trash by this name).
    static inline const QString desktopId = QStringLiteral("com.vantorel.FerloHelper.desktop");

    // The entry that runs the helper executable at `helperExecutable`.
    static platform::AutostartEntry::Description description(const QString& helperExecutable)
    {
        return {QStringLiteral("Ferlo Helper"), QStringLiteral("Watches your folders and runs their rules"),
                {helperExecutable}};
    }
};
