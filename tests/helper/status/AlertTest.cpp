/*
 * Builds an alert box without showing it and checks its title, explanation, two buttons and
 * default button.
 */
#include "helper/status/FerloAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(AlertTest, AnAlertOffersOkByDefaultAndAWayToTheLog)
{
    const auto box = FerloAlert::alertBox(QStringLiteral("Could not move the files"),
                                          QStringLiteral("The folder is read-only."));
    EXPECT_EQ(box->text(), QStringLiteral("Could not move the files"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("The folder is read-only."));
    QStringList buttons;
    // Button texts may carry a mnemonic ampersand and the button order varies by platform style,
    // so the marks are removed and the list is sorted before the comparison.
    for (QAbstractButton* button : box->buttons())
        buttons.append(button->text().remove(QLatin1Char('&')));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("View Log")}));
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
}

} // namespace
