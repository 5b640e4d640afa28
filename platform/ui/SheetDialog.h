#pragma once

#include <QDialog>
#include <QString>

// The settings window's sheets: dialogs modal to their window only, so the
// rest of the desktop stays usable, named for tests and for accessibility.
class ComVantorel_FerloSheetDialog {
public:
    ComVantorel_FerloSheetDialog() = delete;

    // A new, empty sheet of `window`, not yet shown (open() shows it).
    static QDialog* make(QWidget* window, const QString& objectName, const QString& title)
    {
        auto* sheet = new QDialog(window);
        sheet->setObjectName(objectName);
        sheet->setWindowTitle(title);
        sheet->setAccessibleName(title);
        // Without a window there is nothing to be modal to but the whole program.
        sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        return sheet;
    }
};
