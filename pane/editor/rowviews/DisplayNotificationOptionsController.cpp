/*
 * Offers the sounds in a pop-up and writes the chosen one into the options dictionary. The
 * constructor shows the pop-up with empty lists, then has the sound files listed on a pool thread;
 * the result returns through the event loop to the main thread, is kept in lists_ and the pop-up
 * is filled again. A choice enters at soundChosen() and ends in choose(), by way of chooseFile()
 * when a file has to be picked first. showSounds() derives the whole pop-up from the stored name
 * and lists_, so it can be run again at any time.
 */
#include "pane/editor/rowviews/DisplayNotificationOptionsController.h"

#include "pane/editor/rows/ActionController.h"

#include "pemmet/SoundFiles.h"
#include "pemmet/SystemInfo.h"
#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QSignalBlocker>
#include <QThreadPool>

using Adapter = platform::ui::ComboBoxMenuAdapter;
using ActionController = ComVantorel_FerloActionController;
using Panel = ComVantorel_FerloDisplayNotificationOptionsController;

namespace {

// A sound file by its name; names that several themes share are told apart
// by the theme ("bell (freedesktop)"), the folder below "sounds".
QString soundTitle(const QString& path, const QHash<QString, int>& nameCounts)
{
    const QString name = QFileInfo(path).completeBaseName();
    if (nameCounts.value(name) < 2)
        return name;
    // The 8 is the length of "/sounds/". With "bell" counted twice,
    // "/usr/share/sounds/freedesktop/stereo/bell.oga" leaves "freedesktop/stereo/bell.oga", whose
    // first part gives "bell (freedesktop)". A file lying directly in "sounds" has its own file
    // name as the first part, which is no theme, and keeps the plain name.
    const qsizetype sounds = path.lastIndexOf(QStringLiteral("/sounds/"));
    const QString theme = sounds >= 0 ? path.mid(sounds + 8).section(QLatin1Char('/'), 0, 0) : QString();
    return theme.isEmpty() || theme == QFileInfo(path).fileName() ? name : QStringLiteral("%1 (%2)").arg(name, theme);
}

void addSoundFiles(platform::ui::MenuModel& menu, const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Names are counted within this one list, so a system sound and a custom sound of the same
    // name can both show the plain name; the tool tip's full path tells them apart.
    QHash<QString, int> nameCounts;
    for (const QString& path : paths)
        ++nameCounts[QFileInfo(path).completeBaseName()];
    menu.addSeparator();
    for (const QString& path : paths)
        menu.addItem(soundTitle(path, nameCounts), path).toolTip = path;
}

} // namespace

Panel::ComVantorel_FerloDisplayNotificationOptionsController(platform::Dictionary options, QWidget* parent)
    : QWidget(parent), options_(std::move(options))
{
    auto* layout = new QFormLayout(this);
    soundPopUp_ = new QComboBox(this);
    soundPopUp_->setAccessibleName(tr("Sound"));
    layout->addRow(tr("Sound:"), soundPopUp_);
    showSounds();
    connect(soundPopUp_, &QComboBox::currentIndexChanged, this, &Panel::soundChosen);
    listSounds();
}

platform::ui::MenuModel Panel::soundMenu(const QString& current, const SoundLists& lists)
{
    platform::ui::MenuModel menu;
    menu.addItem(tr("none"), QString());
    menu.addItem(tr("Default Sound"), ActionController::defaultSoundName);
    addSoundFiles(menu, lists.system);
    addSoundFiles(menu, lists.custom);
    // This runs after both lists are in, so that a stored file gets an item of its own only if no
    // list offers it. A value without a leading slash is taken as a theme name: there is no file
    // to look for, and it stays enabled.
    if (!menu.indexOfValue(current)) {
        menu.addSeparator();
        const bool isFile = current.startsWith(QLatin1Char('/'));
        const QString title = isFile ? QFileInfo(current).completeBaseName() : current;
        menu.addItem(title, current, !isFile || QFileInfo(current).isFile()).toolTip = current;
    }
    menu.addSeparator();
    menu.addItem(tr("Other\u2026"), chooseFileValue);
    return menu;
}

// Off the main thread: the theme folders may hold many files.
void Panel::listSounds()
{
    listing_ = true;
    // The panel may be destroyed while the folders are read, so the job carries a QPointer instead
    // of `this`. The worker only hands it on; it is tested and used in the queued call on the main
    // thread, where widgets are destroyed, so the panel cannot go between the test and the use.
    QPointer<Panel> self(this);
    QThreadPool::globalInstance()->start([self, info = ComVantorel_PemmetSystemInfo::sharedInstance()] {
        SoundLists lists{info->systemSoundPaths(), info->customSoundPaths()};
        // The application object receives the call because the panel itself may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, lists = std::move(lists)] {
                if (!self)
                    return;
                self->lists_ = lists;
                self->listing_ = false;
                self->showSounds();
                emit self->soundsListed();
            },
            Qt::QueuedConnection);
    });
}

void Panel::showSounds()
{
    const QString current = options_.value(ActionController::soundNameKey).toString();
    // Filling moves the current index. Unblocked, that would reach soundChosen(), which would
    // store and play a sound the user did not pick.
    const QSignalBlocker block(soundPopUp_);
    Adapter::fill(*soundPopUp_, soundMenu(current, lists_), current);
    // The fill selects only items that can be chosen; a stored sound file
    // that is gone is shown although it cannot be chosen again.
    if (const int row = soundPopUp_->findData(current); row >= 0 && row != soundPopUp_->currentIndex())
        soundPopUp_->setCurrentIndex(row);
}

void Panel::soundChosen()
{
    // The value's type alone tells the items apart: "Other…" holds an int, each sound a string.
    const QVariant value = soundPopUp_->currentData();
    if (value.typeId() == QMetaType::Int)
        chooseFile();
    else
        choose(value.toString());
}

void Panel::chooseFile()
{
    ComVantorel_FerloOpenPanel::Request request;
    request.chooseDirectories = false;
    request.suffixes = ComVantorel_PemmetSoundFiles::suffixes();
    request.title = tr("Choose a Sound");
    const QString current = options_.value(ActionController::soundNameKey).toString();
    // Only a stored path has a folder to start in; a theme name or the empty string leaves the
    // request's start folder as it is.
    if (current.startsWith(QLatin1Char('/')))
        request.startDirectory = QFileInfo(current).path();
    // An empty runner counts as a cancel. So does, in effect, a picked file that isSoundFile()
    // turns down: the stored sound stays.
    const std::optional<ComVantorel_FerloOpenPanel::Answer> answer =
        runPanel_ ? runPanel_(window(), request) : std::nullopt;
    if (answer && ComVantorel_PemmetSoundFiles::isSoundFile(answer->path))
        choose(answer->path);
    // The picked file joins the pop-up; after a cancel the stored sound shows again.
    showSounds();
}

void Panel::choose(const QString& sound)
{
    // Stored before changed() is emitted, so that a listener reading the dictionary finds the new
    // sound.
    options_.setValue(ActionController::soundNameKey, sound);
    // The user hears what was chosen; a sound that cannot play (no sound
    // system) is still the one chosen.
    if (player_ && !sound.isEmpty())
        player_->play(sound);
    emit changed();
}
