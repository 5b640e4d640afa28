/*
 * Shows a folder's sync settings in a reusable dialog and reports through a callback how it ended.
 * The setters store path, title and icon, and validate copies them into the widgets whenever a
 * dialog exists. Both file pickers end in takePickedPath, which refuses files of the support
 * folder and otherwise records the path and whether the file is new. Picking or clearing a path
 * changes only this object, and cancelling does not put the old path back, so the caller must set
 * the folder's values before each run and check the result afterwards.
 */
#include "pane/lists/SyncOptionsController.h"

#include "model/files/Common.h"
#include "model/filesui/HelpBook.h"
#include "model/rules/RulesFile.h"
#include "platform/ui/SheetDialog.h"

#include "platform/ui/AlertService.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Calls tr through the controller class so that the text is looked up in that class's translation
// context.
QString rulesFilter()
{
    return ComVantorel_FerloSyncOptionsController::tr("Ferlo rules (*.%1)").arg(ComVantorel_FerloRulesFile::fileExtension);
}

// Save and open dialogs of the window, limited to rules files.
void chooseWithDialog(QWidget* window, ComVantorel_FerloSyncOptionsController::Panel panel,
                      const QString& proposedName, std::function<void(QString)> done)
{
    using Panel = ComVantorel_FerloSyncOptionsController::Panel;
    auto* dialog = new QFileDialog(window, panel == Panel::save ? ComVantorel_FerloSyncOptionsController::tr("New Sync File")
                                                                : ComVantorel_FerloSyncOptionsController::tr("Choose Sync File"));
    // The dialog is on the heap and nobody keeps a pointer to it, so it has to delete itself once
    // it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilter(rulesFilter());
    // Completes a name typed without an extension, so a new file still passes the name filter
    // later.
    dialog->setDefaultSuffix(ComVantorel_FerloRulesFile::fileExtension);
    if (panel == Panel::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(proposedName);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // Shared by both handlers below. Once a path has been delivered, the finished handler stays
    // silent; otherwise it answers with an empty path, which callers take as cancelled.
    auto chosen = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, chosen](const QString& path) {
        *chosen = true;
        done(path);
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, chosen] {
        if (!*chosen)
            done(QString());
    });
    // Returns at once, so done runs later from the event loop and must not rely on the caller's
    // locals.
    dialog->open();
}

} // namespace

// Only a reference to the alert service is kept, so the service must outlive this object. The
// chooser starts as the real file dialog until setFileChooser replaces it.
ComVantorel_FerloSyncOptionsController::ComVantorel_FerloSyncOptionsController(platform::ui::AlertService& alerts,
                                                                               QObject* parent)
    : QObject(parent), alerts_(alerts), chooser_(&chooseWithDialog)
{
}

ComVantorel_FerloSyncOptionsController::~ComVantorel_FerloSyncOptionsController()
{
    // The sheet is parented to the window, not to this object, so it is deleted here. If the
    // window went first, the QPointer is already null and the delete does nothing.
    delete sheet_;
}

// Can be called before any sheet exists: the value is stored, and runModalForWindow shows it
// through validate.
void ComVantorel_FerloSyncOptionsController::setPath(const QString& path)
{
    path_ = path;
    validate();
}

void ComVantorel_FerloSyncOptionsController::setIcon(const QIcon& icon)
{
    icon_ = icon;
    validate();
}

void ComVantorel_FerloSyncOptionsController::setTitle(const QString& title)
{
    title_ = title;
    validate();
}

void ComVantorel_FerloSyncOptionsController::validate()
{
    // Also protects the raw widget pointers below. They belong to the sheet and dangle once it is
    // destroyed, while the QPointer turns null.
    if (!sheet_)
        return;
    pathField_->setText(QDir::toNativeSeparators(path_));
    pathField_->setToolTip(path_);
    // With no path there is nothing to stop, so the button is hidden and the field shows its
    // placeholder.
    deleteButton_->setVisible(!path_.isEmpty());
    titleLabel_->setText(title_);
    iconView_->setPixmap(icon_.pixmap(32, 32));
}

void ComVantorel_FerloSyncOptionsController::makeSheet(QWidget* window)
{
    // The same window reuses its sheet with all connections in place. Another window needs a new
    // one, since the sheet is a child of the window it opens on.
    if (sheet_ && sheet_->parentWidget() == window)
        return;
    // Takes the old labels, field and buttons with it, so every widget member must be assigned
    // again below before validate runs.
    delete sheet_;
    sheet_ = ComVantorel_FerloSheetDialog::make(window, objectName, tr("Sync Options"));
    auto* layout = new QVBoxLayout(sheet_);
    auto* header = new QHBoxLayout;
    iconView_ = new QLabel(sheet_);
    titleLabel_ = new QLabel(sheet_);
    titleLabel_->setObjectName(QStringLiteral("SyncTitle"));
    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    header->addWidget(iconView_);
    header->addWidget(titleLabel_, 1);
    layout->addLayout(header);
    auto* explanation = new QLabel(tr("Keep this folder's rules in a shared rules file, for example in a folder "
                                      "that your other computers synchronise. Changes made there arrive here."),
                                   sheet_);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* grid = new QGridLayout;
    auto* pathLabel = new QLabel(tr("Sync file:"), sheet_);
    pathField_ = new QLineEdit(sheet_);
    pathField_->setObjectName(QStringLiteral("SyncPath"));
    pathField_->setReadOnly(true);
    pathField_->setPlaceholderText(tr("Not synced"));
    pathField_->setAccessibleName(tr("Sync file"));
    pathLabel->setBuddy(pathField_);
    grid->addWidget(pathLabel, 0, 0);
    // Spans columns 1 to 3, the width of the three buttons in the row underneath.
    grid->addWidget(pathField_, 0, 1, 1, 3);
    auto* createButton = new QPushButton(tr("Create New…"), sheet_);
    createButton->setObjectName(QStringLiteral("CreateNewSyncFile"));
    auto* chooseButton = new QPushButton(tr("Choose Existing…"), sheet_);
    chooseButton->setObjectName(QStringLiteral("ChooseExistingSyncFile"));
    deleteButton_ = new QPushButton(tr("Stop Syncing"), sheet_);
    deleteButton_->setObjectName(QStringLiteral("StopSyncing"));
    grid->addWidget(createButton, 1, 1);
    grid->addWidget(chooseButton, 1, 2);
    grid->addWidget(deleteButton_, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    connect(createButton, &QPushButton::clicked, this, &ComVantorel_FerloSyncOptionsController::createNewPath);
    connect(chooseButton, &QPushButton::clicked, this, &ComVantorel_FerloSyncOptionsController::chooseExistingPath);
    connect(deleteButton_, &QPushButton::clicked, this, &ComVantorel_FerloSyncOptionsController::deletePath);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, sheet_);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { openHelpAnchor(helpAnchor); });
    connect(buttons, &QDialogButtonBox::accepted, sheet_, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, sheet_, &QDialog::reject);
    layout->addWidget(buttons);
    sheet_->setMinimumWidth(480);
}

// Starts each run with the new-file flag cleared. The sheet must exist before validate, which does
// nothing without one.
void ComVantorel_FerloSyncOptionsController::runModalForWindow(QWidget* window, Completion completion)
{
    selectedNewFile_ = false;
    makeSheet(window);
    validate();
    // The sheet is reused, so without this the completion of an earlier run would be called again
    // together with the new one.
    disconnect(sheet_, &QDialog::finished, this, nullptr);
    // The flag is read when the sheet closes, not when it opens, so it reflects the last pick.
    // Accepted is passed on as 1 and every other result as 0.
    connect(sheet_, &QDialog::finished, this, [this, completion = std::move(completion)](int result) {
        if (completion)
            completion(*this, result == QDialog::Accepted ? confirmResult : 0, selectedNewFile_);
    });
    sheet_->open();
}

// Forgets the path without touching the file on disk. The flag is reset too, so creating a file
// and then stopping does not report a new file.
void ComVantorel_FerloSyncOptionsController::deletePath()
{
    selectedNewFile_ = false;
    setPath(QString());
}

void ComVantorel_FerloSyncOptionsController::createNewPath()
{
    QWidget* window = sheet_;
    // A new file would be filled from the folder's rules, which are incomplete after a failed
    // read, so no chooser opens.
    if (hasReadError_) {
        alerts_.ask(window,
                    {tr("Sync Error"),
                     tr("The rules were not read in properly and therefore cannot be synced to a new file. Please try "
                        "again after fixing the error."),
                     {tr("OK")}},
                    {});
        return;
    }
    // A title of "Downloads" proposes "Downloads." followed by the rules extension.
    const QString proposed = title_ + QLatin1Char('.') + ComVantorel_FerloRulesFile::fileExtension;
    // The answer can arrive after this object is gone, hence the QPointer. An empty path means
    // cancelled and leaves the current choice alone.
    chooser_(window, Panel::save, proposed, [self = QPointer(this)](const QString& path) {
        if (self && !path.isEmpty())
            self->takePickedPath(path, true);
    });
}

void ComVantorel_FerloSyncOptionsController::chooseExistingPath()
{
    QWidget* window = sheet_;
    // Holds the chooser step, so that it can run at once or only after the warning has been
    // answered.
    const auto open = [self = QPointer(this), window] {
        if (!self)
            return;
        self->chooser_(window, Panel::open, QString(), [self](const QString& path) {
            if (self && !path.isEmpty())
                self->takePickedPath(path, false);
        });
    };
    // Without local rules nothing can be lost, so the warning is skipped.
    if (!hasExistingRules_) {
        open();
        return;
    }
    alerts_.ask(window,
                {tr("Sync Warning"),
                 tr("Syncing to an existing file will erase your local rules for this folder. Do you want to continue?"),
                 {tr("Continue"), tr("Cancel")}},
                [open](int button) {
                    // Button 0 is Continue, the first in the list above; any other answer leaves
                    // everything as it was.
                    if (button == 0)
                        open();
                });
}

// Compares the folder that directly contains the file with the support folder. The file itself
// need not exist yet, as is usual for one just named in the save dialog.
bool ComVantorel_FerloSyncOptionsController::isAcceptablePath(const QString& path)
{
    // Links resolved on both sides: the support folder reached through a
    // link to it, or through a linked folder above it, is still ours.
    const auto resolved = [](const QString& folder) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // canonicalFilePath is empty for a folder that does not exist, so the cleaned path is
        // compared instead.
        return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    };
    const QString support = resolved(ComVantorel_FerloCommon::ferloApplicationSupportPath());
    return resolved(QFileInfo(path).absolutePath()) != support;
}

// Common end of both pickers. A refused file leaves the previous path and flag untouched, so the
// sheet keeps showing the earlier choice.
void ComVantorel_FerloSyncOptionsController::takePickedPath(const QString& path, bool isNew)
{
    if (!isAcceptablePath(path)) {
        alerts_.ask(sheet_, {tr("Could not sync rules"), supportFolderRefusal(), {tr("OK")}}, {});
        return;
    }
    selectedNewFile_ = isNew;
    setPath(path);
}
