/*
 * Builds a message box and reports the pressed button as a code. The buttons sit in a list of
 * three places whose index is the offset from firstButtonReturn; the default button, the escape
 * button and the result are found through it. With a window the call returns at once and the
 * completion runs from the finished signal; without one the completion runs before the call
 * returns.
 */
#include "pane/shell/AlertHelper.h"

#include "model/files/Common.h"
#include "model/filesui/ImageReference.h"

#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

void ComVantorel_FerloAlertHelper::runAlertWithCompletion(const QString& title, const QString& firstButton,
                                                          const QString& secondButton, const QString& thirdButton,
                                                          QWidget* window, const QString& text,
                                                          std::function<void(int)> completion, int escapeResult)
{
    auto* box = new QMessageBox(window);
    box->setObjectName(alertObjectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    // Makes the label that is looked up next, so it has to come first.
    box->setInformativeText(text);
    // The message box reads its informative text as markup when it looks like
    // markup; texts name files and rules, so they are shown as they stand.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->setAccessibleName(title);
    QIcon icon = ferloIconForImageReference(ComVantorel_FerloCommon::ferloIcon());
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("ferlo"));
    if (!icon.isNull())
        box->setIconPixmap(icon.pixmap(64, 64));
    else
        box->setIcon(QMessageBox::Information);
    const QStringList titles{firstButton.isEmpty() && secondButton.isEmpty() && thirdButton.isEmpty()
                                 ? tr("OK") : firstButton,
                             secondButton, thirdButton};
    const QMessageBox::ButtonRole roles[] = {QMessageBox::AcceptRole, QMessageBox::RejectRole,
                                             QMessageBox::ActionRole};
    QList<QAbstractButton*> buttons;
    // A button left out keeps its place as null, so the third is still at index 2 when the second
    // is missing.
    for (int i = 0; i < 3; ++i)
        buttons.append(titles[i].isEmpty() ? nullptr : box->addButton(titles[i], roles[i]));
    if (buttons[0])
        box->setDefaultButton(static_cast<QPushButton*>(buttons[0]));
    // The default 1001 gives index 1, the second button. A code outside 1000 to 1002, or one of a
    // button left out, sets no escape button.
    const int escapeIndex = escapeResult - firstButtonReturn;
    if (escapeIndex >= 0 && escapeIndex < 3 && buttons[escapeIndex])
        box->setEscapeButton(buttons[escapeIndex]);
    const auto resultOf = [box, buttons, escapeResult] {
        const int index = int(buttons.indexOf(box->clickedButton()));
        return index < 0 ? escapeResult : firstButtonReturn + index;
    };
    if (window) {
        QObject::connect(box, &QMessageBox::finished, box, [resultOf, completion] {
            if (completion)
                completion(resultOf());
        });
        box->setWindowModality(Qt::WindowModal);
        box->open();
        return;
    }
    // Otherwise exec() would delete the box on closing, before clickedButton() is read.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->exec();
    // Has to be read before the delete; the completion then runs with the box already gone.
    const int result = resultOf();
    delete box;
    if (completion)
        completion(result);
}
