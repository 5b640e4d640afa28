#pragma once

#include <QIcon>
#include <QString>

// The icon people know an application by: the Icon of its `.desktop`
// entry, from the icon theme, else from the files the uninstall log would
// carry (ComVantorel_FerloSoftwareManager::iconDataForSoftware), else the
// file's own icon. Used wherever the sweep shows an application it was not
// given an icon for.
class FerloApplicationIcon {
public:
    FerloApplicationIcon() = delete;

    static QIcon forApplication(const QString& path);
};
