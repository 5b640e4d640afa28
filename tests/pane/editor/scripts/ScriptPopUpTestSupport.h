/*
 * Helpers for tests of the script pop-ups: one picks a menu item by its title and hands that
 * item's value to the controller, the other puts a script file on disk with chosen permissions.
 */
#pragma once

#include "pane/common/pickers/PopUpController.h"

#include <QFile>
#include <QString>

#include <optional>

namespace scriptpopuptest {

inline QString chooserTitle()
{
    return QStringLiteral("Other\u2026");
}

// Chooses the item titled `title`, as the user does in the button.
inline void choose(ComVantorel_FerloPopUpController& controller, const QString& title)
{
    const std::optional<qsizetype> index = [&]() -> std::optional<qsizetype> {
        for (qsizetype i = 0; i < controller.menu().count(); ++i)
            if (!controller.menu().at(i).separator && controller.menu().at(i).title == title)
                return i;
        return std::nullopt;
    }();
    // A title that is not in the menu is ignored without a failure, so the caller must check the
    // outcome.
    if (index)
        controller.chooseItem(controller.menu().at(*index).value);
}

inline bool writeFile(const QString& path, const QByteArray& contents, QFile::Permissions permissions
                                                                        = QFile::ReadOwner | QFile::WriteOwner)
{
    QFile file(path);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.setPermissions(permissions);
}

} // namespace scriptpopuptest
