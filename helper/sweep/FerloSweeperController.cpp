/*
 * Runs one sweep tab from its first list of files to its single answer. The entries are shared
 * with the table model and carry the choices themselves, so a click changes an entry and then the
 * table and the buttons are told to catch up. The page is built on the first call of view(), which
 * also checks that the files still exist. That check runs again whenever the model meets a checked
 * entry whose file is gone, and it ends the tab once no entry is left. Each way of ending goes
 * through endPanel, which closes the tab first and calls the completion handler afterwards.
 */
#include "helper/sweep/FerloSweeperController.h"

#include "helper/sweep/FerloApplicationIcon.h"
#include "helper/sweep/FerloSweeperTableModel.h"
#include "helper/sweep/FerloSweeperTableView.h"
#include "helper/sweep/FerloSweeperWindowController.h"
#include "model/filesui/HelpBook.h"
#include "pemmet/Logging.h"
#include "pemmet/UserAccount.h"
#include "platform/ipc/FileManagerWindow.h"
#include "platform/system/UserAccount.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

FerloSweeperController::FerloSweeperController(FerloSweeperWindowController* windowController,
                                               const QString& uninstalledFile, const QString& displayName,
                                               const QIcon& icon, QList<FerloAppSweepEntryPtr> entries,
                                               const QString& user, CompletionHandler completionHandler)
    : windowController_(windowController), uninstalledFilePath_(uninstalledFile), displayName_(displayName),
      icon_(icon), completionBlock_(std::move(completionHandler)), model_(new FerloSweeperTableModel(this))
{
    // For the running user user_ stays empty, and titleText and messageText take that as the sign
    // to use the general wording.
    if (user != platform::UserAccount::userName())
        user_ = user;
    // The choices are set before the list is moved into the model, since the loop would find
    // nothing in it afterwards.
    for (const FerloAppSweepEntryPtr& entry : entries)
        entry->setDoUninstall(entry->suggested());
    model_->setEntries(std::move(entries));
    // The model emits this from inside data(), while a view is reading it, and validateFiles may
    // reset the model. The zero timer puts the check off until control is back in the event loop,
    // and the flag turns several signals into one check.
    connect(model_, &FerloSweeperTableModel::vanishedEntryShown, this, [this] {
        if (validationQueued_)
            return;
        validationQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the check runs, so an entry that vanishes from now on can queue
            // another one.
            validationQueued_ = false;
            validateFiles();
        });
    });
}

FerloSweeperController::~FerloSweeperController() = default;

const QList<FerloAppSweepEntryPtr>& FerloSweeperController::associatedFiles() const
{
    return model_->entries();
}

QString FerloSweeperController::displayName() const
{
    if (!displayName_.isEmpty())
        return displayName_;
    // Only the last suffix is cut: "gizmo.2.AppImage" gives "gizmo.2".
    return QFileInfo(uninstalledFilePath_).completeBaseName();
}

QString FerloSweeperController::titleText() const
{
    if (!user_.isEmpty()) {
        // A user name with no account behind it falls through to the general title.
        if (const auto account = ComVantorel_PemmetUserAccount::userWithUsername(user_)) {
            const QString who = account->realName().isEmpty() ? user_ : account->realName();
            // Both values go in with one arg() call, so a "%2" inside an application's name is not
            // taken for a placeholder.
            return tr("%1 has been uninstalled by %2.").arg(displayName(), who);
        }
    }
    return tr("Ferlo found files related to %1.").arg(displayName());
}

QString FerloSweeperController::messageText() const
{
    const QString question = tr("Would you like to throw these files away as well? Uncheck any files you want to "
                                "keep or select “Keep All” to keep all files.");
    // The same condition as in titleText, so that heading and message speak of the same situation.
    if (!user_.isEmpty() && ComVantorel_PemmetUserAccount::userWithUsername(user_))
        return tr("You still have files related to this software.") + QLatin1Char(' ') + question;
    return question;
}

QWidget* FerloSweeperController::view()
{
    // view_ is a QPointer and turns null when the page is deleted elsewhere, so a later call would
    // build a new page instead of returning a dangling one.
    if (!view_)
        loadView();
    return view_;
}

void FerloSweeperController::loadView()
{
    auto* page = new QWidget;
    view_ = page;
    // The icon found is stored back in icon_, so icon() gives the same one from here on. The drawn
    // icon is the last resort, for a theme without the executable icon.
    if (icon_.isNull())
        icon_ = FerloApplicationIcon::forApplication(uninstalledFilePath_);
    if (icon_.isNull())
        icon_ = QIcon::fromTheme(QStringLiteral("application-x-executable"), genericApplicationIcon());

    iconView_ = new QLabel(page);
    // The picture measures 170 logical pixels and the label 85, so the scaled contents show it at
    // half size.
    iconView_->setPixmap(crumpledIconForIcon(icon_, page->devicePixelRatioF()));
    iconView_->setFixedSize(85, 85);
    iconView_->setScaledContents(true);
    iconView_->setAccessibleName(tr("Application icon"));
    titleField_ = new QLabel(titleText(), page);
    // Plain text keeps a name that contains markup from being rendered as rich text; the message
    // below is set the same way.
    titleField_->setTextFormat(Qt::PlainText);
    titleField_->setWordWrap(true);
    QFont titleFont = titleField_->font();
    titleFont.setBold(true);
    titleField_->setFont(titleFont);
    messageField_ = new QLabel(messageText(), page);
    messageField_->setTextFormat(Qt::PlainText);
    messageField_->setWordWrap(true);

    fileTable_ = new FerloSweeperTableView(page);
    fileTable_->setModel(model_);
    fileTable_->horizontalHeader()->setSectionResizeMode(FerloSweeperTableModel::CheckColumn, QHeaderView::ResizeToContents);
    fileTable_->horizontalHeader()->setSectionResizeMode(FerloSweeperTableModel::NameColumn, QHeaderView::Stretch);
    fileTable_->horizontalHeader()->setSectionResizeMode(FerloSweeperTableModel::SizeColumn, QHeaderView::ResizeToContents);
    connect(fileTable_, &FerloSweeperTableView::checkboxClicked, this, &FerloSweeperController::selectFile);
    connect(fileTable_, &FerloSweeperTableView::rowClicked, this, &FerloSweeperController::toggleFileAtRow);
    connect(fileTable_, &FerloSweeperTableView::revealRequested, this, &FerloSweeperController::revealInFinder);

    const QIcon helpIcon = QIcon::fromTheme(QStringLiteral("help-contents"));
    // The button carries text only when the theme has no help icon, as it would otherwise be
    // blank. The accessible name is set in both cases.
    auto* helpButton = new QPushButton(helpIcon, helpIcon.isNull() ? tr("Help") : QString(), page);
    helpButton->setAccessibleName(tr("Help"));
    helpButton->setToolTip(tr("Help"));
    connect(helpButton, &QPushButton::clicked, this, &FerloSweeperController::help);
    keepAllButton_ = new QPushButton(tr("Keep All"), page);
    connect(keepAllButton_, &QPushButton::clicked, this, [this] { endPanel(EndChoice::KeepAll); });
    throwAwayButton_ = new QPushButton(QIcon::fromTheme(QStringLiteral("user-trash")), tr("Move to Trash"), page);
    throwAwayButton_->setDefault(true);
    connect(throwAwayButton_, &QPushButton::clicked, this, [this] { endPanel(EndChoice::ThrowAway); });

    auto* header = new QHBoxLayout;
    header->addWidget(iconView_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(titleField_);
    texts->addWidget(messageField_);
    texts->addStretch();
    header->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(keepAllButton_);
    buttons->addWidget(throwAwayButton_);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(header);
    layout->addWidget(fileTable_, 1);
    layout->addLayout(buttons);

    validateButtons();
    // With no file left this ends the panel at once, so the handler may already have been called
    // when view() returns. Callers have to look at hasEnded() before they show the page.
    validateFiles();
}

// The choices live in the entries and not in the model, so changing one repaints nothing by
// itself. Whoever calls setDoUninstall for a click has to call this afterwards.
void FerloSweeperController::announceChoices()
{
    model_->choicesChanged();
    emit contentChanged();
}

void FerloSweeperController::toggleFileAtRow(int row)
{
    if (row < 0 || row >= associatedFiles().size())
        return;
    ComVantorel_FerloAppSweepEntry& entry = *associatedFiles().at(row);
    entry.setDoUninstall(!entry.doUninstall());
    announceChoices();
    // A row click is a choice like a check box click: the buttons follow it.
    validateButtons();
}

// The new state is the opposite of the clicked row's and, with allRows, goes to every entry
// instead of flipping each one. With rows checked, unchecked, unchecked, Ctrl on the first
// unchecks all three, and Ctrl on the second checks all three.
void FerloSweeperController::selectFile(int row, bool allRows)
{
    if (row < 0 || row >= associatedFiles().size())
        return;
    // Read before the loop, which changes the clicked entry too.
    const bool checked = !associatedFiles().at(row)->doUninstall();
    if (allRows) {
        for (const FerloAppSweepEntryPtr& entry : associatedFiles())
            entry->setDoUninstall(checked);
    } else {
        associatedFiles().at(row)->setDoUninstall(checked);
    }
    announceChoices();
    validateButtons();
}

void FerloSweeperController::revealInFinder(int row)
{
    // The row was noted when the context menu opened, and entries may have been dropped while it
    // was up, so a row past the end is ignored.
    if (row < 0 || row >= associatedFiles().size())
        return;
    const QString path = associatedFiles().at(row)->path();
    // send() only queues the message and does not wait for a reply. The fallback therefore covers
    // a session bus that can't take the message, not a file manager that fails to act on it; it
    // opens the containing folder without pointing out the item.
    if (!QDBusConnection::sessionBus().send(platform::FileManagerWindow::showItemsCall({path})))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).path()));
}

void FerloSweeperController::endPanel(EndChoice choice)
{
    if (ended_)
        return;
    // Set before anything else happens, so that a second call, even one made while the tab is
    // closing, returns early and the handler runs at most once.
    ended_ = true;
    // Stays empty for KeepAll and Vanished. With three entries of which the first and last are
    // checked, ThrowAway passes on those two in table order.
    QList<FerloAppSweepEntryPtr> chosen;
    if (choice == EndChoice::ThrowAway) {
        for (const FerloAppSweepEntryPtr& entry : associatedFiles()) {
            if (entry->doUninstall())
                chosen.append(entry);
        }
    }
    // The handler is taken before the tab closes, since closing may end this controller.
    CompletionHandler handler = std::move(completionBlock_);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    completionBlock_ = nullptr;
    // For the last open tab this also hides the window and tells its delegate, all before the
    // handler is called.
    if (windowController_)
        windowController_->closeTabForController(this);
    // Only local variables are used from here on.
    if (handler)
        handler(chosen);
}

void FerloSweeperController::help()
{
    openHelpAnchor(QStringLiteral("AppSweepUI"));
}

void FerloSweeperController::validateButtons()
{
    // There is no button until loadView has made it, yet choices can be changed before that.
    if (!throwAwayButton_)
        return;
    const auto& entries = associatedFiles();
    throwAwayButton_->setEnabled(
        std::any_of(entries.begin(), entries.end(), [](const FerloAppSweepEntryPtr& entry) { return entry->doUninstall(); }));
}

// Collects the surviving entries in a separate list, because associatedFiles() refers to the
// model's own list, which setEntries replaces. An entry that is dropped is also unchecked, so
// other holders of the same object don't see it as chosen.
void FerloSweeperController::validateFiles()
{
    if (ended_)
        return;
    QList<FerloAppSweepEntryPtr> kept;
    for (const FerloAppSweepEntryPtr& entry : associatedFiles()) {
        if (FerloSweeperTableModel::isFileValid(*entry))
            kept.append(entry);
        else
            entry->setDoUninstall(false);
    }
    // A reset makes the table start over, so it is done only when an entry was really dropped.
    if (kept.size() != associatedFiles().size()) {
        model_->setEntries(kept);
        emit contentChanged();
    }
    validateButtons();
    // A tab that was given no entries at all ends here as well.
    if (kept.isEmpty()) {
        PemmetLog(QStringLiteral("Associated files have disappeared. Closing sweeper pane."));
        endPanel(EndChoice::Vanished);
    }
}

// Paints the icon separately at four sizes, with every measure a fraction of the size. At 64 the
// margin is 5.12, which leaves a frame of 53.76, and the outline is 2 wide; at 16 the outline
// would be 0.5 and is raised to 1.
QIcon FerloSweeperController::genericApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(0, 0, size, size).adjusted(size * 0.08, size * 0.08, -size * 0.08, -size * 0.08);
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        gradient.setColorAt(0, QColor(96, 150, 220));
        gradient.setColorAt(1, QColor(40, 90, 170));
        painter.setPen(QPen(QColor(30, 60, 120), std::max(1.0, size / 32.0)));
        painter.setBrush(gradient);
        painter.drawRoundedRect(frame, size * 0.18, size * 0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 220));
        // Only the top 18 percent of this inner rectangle is filled: at 64 it is 33.28 by 28.16,
        // and the white strip about 5 high.
        const QRectF window = frame.adjusted(size * 0.16, size * 0.2, -size * 0.16, -size * 0.2);
        painter.drawRect(QRectF(window.topLeft(), QSizeF(window.width(), window.height() * 0.18)));
        // Painting has to be finished before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap FerloSweeperController::crumpledIconForIcon(const QIcon& icon, qreal devicePixelRatio)
{
    // The pixmap grows with the ratio while the drawing keeps its 170 unit coordinates: at a ratio
    // of 2 it has 340 by 340 device pixels. Ratios under 1 are treated as 1.
    const qreal scale = std::max<qreal>(1, devicePixelRatio);
    QPixmap image(QSize(170, 170) * scale);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A crumpled sheet: an irregular outline and a few creases, always the
    // same (a fixed seed), so the picture does not change between tabs.
    QRandomGenerator random(170);
    QPolygonF sheet;
    // Sixteen corners, 22.5 degrees apart, each between 78 and just under 86 units from the centre
    // at (85, 85). The outline and the creases draw from one generator, so an extra draw here
    // would change the creases too.
    for (int corner = 0; corner < 16; ++corner) {
        const double angle = corner * 2 * M_PI / 16;
        const double radius = 78 + random.bounded(8.0);
        sheet << QPointF(85 + radius * std::cos(angle), 85 + radius * std::sin(angle));
    }
    painter.setPen(QPen(QColor(170, 170, 170), 1));
    painter.setBrush(QColor(236, 236, 232));
    painter.drawPolygon(sheet);
    painter.setPen(QPen(QColor(200, 200, 196), 1.2));
    // Each crease joins two corners picked at random; when both picks are the same corner it has
    // no length.
    for (int crease = 0; crease < 7; ++crease)
        painter.drawLine(sheet.at(int(random.bounded(16))), sheet.at(int(random.bounded(16))));
    // Multiplying lets the paper and its creases show through the icon: a white part of the icon
    // takes on the sheet's colour, while a black part stays black.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    icon.paint(&painter, QRect(19, 19, 128, 128));
    painter.end();
    return image;
}
