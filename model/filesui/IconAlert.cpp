#include "model/filesui/IconAlert.h"

#include "model/files/Common.h"
#include "model/filesui/ImageReference.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr int iconSize = 64;

} // namespace

FerloAlertResponse runIconAlert(const QString& messageText, const QString& informativeText,
                                const QString& defaultButtonTitle, const QString& alternateButtonTitle,
                                const QString& otherButtonTitle, QWidget* parent)
{
    QMessageBox box(parent);
    box.setText(messageText);
    box.setInformativeText(informativeText);
    // Texts may name files and rules: shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    const QIcon icon = ferloIconForImageReference(ComVantorel_FerloCommon::ferloIcon());
    if (!icon.isNull())
        box.setIconPixmap(icon.pixmap(iconSize, iconSize));

    QPushButton* defaultButton = box.addButton(
        defaultButtonTitle.isEmpty() ? QStringLiteral("OK") : defaultButtonTitle, QMessageBox::AcceptRole);
    box.setDefaultButton(defaultButton);
    QPushButton* alternateButton =
        alternateButtonTitle.isEmpty() ? nullptr : box.addButton(alternateButtonTitle, QMessageBox::RejectRole);
    QPushButton* otherButton =
        otherButtonTitle.isEmpty() ? nullptr : box.addButton(otherButtonTitle, QMessageBox::ActionRole);
    box.setEscapeButton(alternateButton ? alternateButton : defaultButton);

    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (alternateButton && clicked == alternateButton)
        return FerloAlertResponse::Alternate;
    if (otherButton && clicked == otherButton)
        return FerloAlertResponse::Other;
    return FerloAlertResponse::Default;
}
