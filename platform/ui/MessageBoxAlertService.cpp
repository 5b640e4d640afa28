/*
 * Shows an alert request as a warning box and reports the position of the clicked button in the
 * request's list. ask() returns while the box is still open; the answer comes later from the box's
 * finished signal, and the box deletes itself once closed.
 */
#include "platform/ui/MessageBoxAlertService.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {

namespace {

QMessageBox::ButtonRole roleOf(int index)
{
    // Qt treats a sole button with the reject role as the escape button, so with two or more
    // titles Escape answers 1.
    switch (index) {
    case 0: return QMessageBox::AcceptRole;
    case 1: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

QMessageBox* makeBox(QWidget* window, const AlertRequest& request)
{
    auto* box = new QMessageBox(window);
    box->setObjectName(MessageBoxAlertService::objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(request.title);
    box->setInformativeText(request.text);
    // Informative texts that look like markup would be read as markup;
    // they name files and rules, so they stay plain.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->setWindowTitle(request.title);
    box->setAccessibleName(request.title);
    box->setAccessibleDescription(request.text);
    // Without a window there is nothing for window modality to block, so the whole application is
    // blocked instead.
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

} // namespace

void MessageBoxAlertService::ask(QWidget* window, const AlertRequest& request, Answer answer)
{
    QMessageBox* box = makeBox(window, request);
    QStringList titles = request.buttons;
    if (titles.isEmpty())
        titles.append(QCoreApplication::translate("MessageBoxAlertService", "OK"));
    // Kept in request order, since the box may lay its buttons out by role in another order.
    QList<QAbstractButton*> buttons;
    for (int index = 0; index < titles.size(); ++index)
        buttons.append(box->addButton(titles[index], roleOf(index)));
    box->setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    // The service itself is not captured, so it may be gone before the user answers. indexOf()
    // gives -1 if the clicked button is not one of the list.
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answer] {
        if (answer)
            answer(int(buttons.indexOf(box->clickedButton())));
    });
    box->open();
}

} // namespace platform::ui
