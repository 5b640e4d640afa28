#include "helper/status/FerloAlert.h"

#include "helper/upkeep/FerloLogViewer.h"
#include "model/files/Common.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

std::unique_ptr<QMessageBox> FerloAlert::alertBox(const QString& title, const QString& message)
{
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(QStringLiteral("Ferlo"));
    box->setText(title);
    box->setInformativeText(message);
    const QString icon = ComVantorel_FerloCommon::ferloIcon();
    if (!icon.isEmpty())
        box->setIconPixmap(QIcon(icon).pixmap(64, 64));
    else
        box->setIcon(QMessageBox::Warning);
    box->setDefaultButton(box->addButton(QMessageBox::Ok));
    box->addButton(QCoreApplication::translate("FerloAlert", "View Log"), QMessageBox::HelpRole);
    return box;
}

void FerloAlert::runAlert(const QString& title, const QString& message)
{
    const std::unique_ptr<QMessageBox> box = alertBox(title, message);
    box->exec();
    if (box->buttonRole(box->clickedButton()) == QMessageBox::HelpRole)
        FerloLogViewer::viewLogs();
}
