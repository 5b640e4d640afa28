#pragma once

#include "pane/shell/AlertHelper.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>

namespace panetest {

// The pane's alert on screen, none when no alert is up.
inline QMessageBox* openAlert()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == ComVantorel_FerloAlertHelper::alertObjectName && box->isVisible())
            return box;
    return nullptr;
}

// Clicks the button `title` of the open alert; false when there is none.
inline bool answerAlert(const QString& title)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || box->objectName() != ComVantorel_FerloAlertHelper::alertObjectName || !box->isVisible())
            continue;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == title) {
                button->click();
                QCoreApplication::processEvents();
                return true;
            }
        }
    }
    return false;
}

// Ends every message box still up, so that none outlives its test.
inline void closeAlerts()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            box->done(0);
}

// Saves a picture of `widget` as <build>/screens/pane-<name>.png.
inline void savePaneScreen(QWidget* widget, const QString& name)
{
    QCoreApplication::processEvents();
    const QString folder = ferlotest::screensFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/pane-") + name + QStringLiteral(".png");
    EXPECT_TRUE(widget->grab().save(file)) << file.toStdString();
}

} // namespace panetest
