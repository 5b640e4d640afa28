#include "pane/editor/rowviews/DisplayNotificationOptionsController.h"

#include "pane/editor/rows/ActionController.h"

#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QSignalBlocker>

using Adapter = platform::ui::ComboBoxMenuAdapter;
using ActionController = ComVantorel_FerloActionController;

ComVantorel_FerloDisplayNotificationOptionsController::ComVantorel_FerloDisplayNotificationOptionsController(platform::Dictionary options,
                                                                                     QWidget* parent)
    : QWidget(parent), options_(std::move(options))
{
    auto* layout = new QFormLayout(this);
    soundPopUp_ = new QComboBox(this);
    soundPopUp_->setAccessibleName(tr("Sound"));
    layout->addRow(tr("Sound:"), soundPopUp_);
    const QString current = options_.value(ActionController::soundNameKey).toString();
    Adapter::fill(*soundPopUp_, soundMenu(current), current);
    // The fill selects only items that can be chosen; a stored sound of
    // its own is shown although it cannot be chosen again.
    if (const int row = soundPopUp_->findData(current); row >= 0 && row != soundPopUp_->currentIndex()) {
        const QSignalBlocker block(soundPopUp_);
        soundPopUp_->setCurrentIndex(row);
    }
    connect(soundPopUp_, &QComboBox::currentIndexChanged, this, [this] {
        const QString sound = soundPopUp_->currentData().toString();
        options_.setValue(ActionController::soundNameKey, sound);
        // The user hears what was chosen; a sound that cannot play (no sound
        // system) is still the one chosen.
        if (player_ && !sound.isEmpty())
            player_->play(sound);
        emit changed();
    });
}

const QStringList& ComVantorel_FerloDisplayNotificationOptionsController::themeSoundNames()
{
    // The freedesktop sound theme's event sounds that suit a message.
    static const QStringList names{
        QStringLiteral("alarm-clock-elapsed"), QStringLiteral("bell"),           QStringLiteral("complete"),
        QStringLiteral("dialog-information"),  QStringLiteral("dialog-warning"), QStringLiteral("message"),
        QStringLiteral("phone-incoming-call"), QStringLiteral("service-login"),  QStringLiteral("window-attention"),
    };
    return names;
}

platform::ui::MenuModel ComVantorel_FerloDisplayNotificationOptionsController::soundMenu(const QString& current)
{
    platform::ui::MenuModel menu;
    menu.addItem(tr("none"), QString());
    menu.addItem(tr("Default Sound"), ActionController::defaultSoundName);
    menu.addSeparator();
    for (const QString& name : themeSoundNames())
        menu.addItem(name, name);
    if (!menu.indexOfValue(current)) {
        menu.addSeparator();
        const QString title = current.startsWith(QLatin1Char('/')) ? QFileInfo(current).completeBaseName() : current;
        menu.addItem(title, current, false).toolTip = current;
    }
    return menu;
}
