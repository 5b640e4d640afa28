/*
 * Lets the user browse folders on a server one listing at a time, pick one or make a new one. Each
 * listing or folder creation goes through runServerOperation, which runs the blocking call on a
 * pool thread and brings the result back to the panel's thread. The counter generation_ ties an
 * answer to the operation that asked for it; a newer operation or finish() raises it, and older
 * answers are dropped. A successful listing replaces directoryURL_ and the list together, so both
 * describe the same folder, and a failed one leaves both as they were. Open, Cancel and closing
 * the window end in finish(), which hands the response to the completion handler.
 */
#include "helper/remote/FerloRemoteOpenPanel.h"

#include "helper/remote/FerloBusyIndicator.h"
#include "platform/net/RemoteFileManager.h"

#include <QDialogButtonBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/crypto.h>

#include <algorithm>

namespace {

// Where an entry's URL is kept in its list item.
constexpr int urlRole = Qt::UserRole;

} // namespace

// The job holds its own reference to the manager and its own copy of the time-out, so it can run
// to its end even if the panel is destroyed meanwhile. The watcher is a child of the panel and
// goes with it, and then `done` is not called. `work` runs on the pool thread and must not touch
// widgets; `done` runs on the panel's thread and may.
template <typename Result>
void FerloRemoteOpenPanel::runServerOperation(
    std::function<Result(platform::RemoteFileManager&, int, platform::Error*)> work,
    std::function<void(const Result&, const platform::Error&)> done)
{
    // The number is captured by the finished handler. If operation 4 is still running when
    // operation 5 starts, generation_ is 5 and the answer of 4 no longer matches.
    const quint64 generation = ++generation_;
    setBusy(true);
    struct Outcome {
        Result result;
        platform::Error error;
    };
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, generation, done] {
        // Released before the check below, so that the watcher of a dropped answer is freed too. A
        // dropped answer also leaves the busy state alone, which by then belongs to the newer
        // operation or was cleared by finish().
        watcher->deleteLater();
        // The panel moved on (a newer operation, or it was closed).
        if (generation != generation_)
            return;
        // Must come before done(): `done` may start the next operation, as createFolder does to
        // list again, and clearing the state afterwards would enable the controls while that one
        // runs.
        setBusy(false);
        const Outcome outcome = watcher->result();
        done(outcome.result, outcome.error);
    });
    // The future is set only after finished is connected, so a job that ends at once is still
    // noticed.
    watcher->setFuture(QtConcurrent::run([manager = manager_, timeout = timeoutSeconds_, work = std::move(work)] {
        Outcome outcome{};
        outcome.result = work(*manager, timeout, &outcome.error);
        // Pool threads outlive the job; the TLS and SSH libraries' state of
        // this thread goes with the job, not at some later thread exit.
        OPENSSL_thread_stop();
        return outcome;
    }));
}

FerloRemoteOpenPanel::FerloRemoteOpenPanel(QWidget* parent)
    : QDialog(parent), manager_(std::make_shared<platform::RemoteFileManager>())
{
    buildWindow();
    // Needs the controls that buildWindow creates.
    setBusy(false);
}

FerloRemoteOpenPanel::~FerloRemoteOpenPanel() = default;

void FerloRemoteOpenPanel::buildWindow()
{
    setWindowTitle(tr("Choose a Remote Folder"));
    setAccessibleName(windowTitle());
    upButton_ = new QToolButton(this);
    upButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    upButton_->setToolTip(tr("Enclosing folder"));
    upButton_->setAccessibleName(tr("Enclosing folder"));
    locationLabel_ = new QLabel(this);
    locationLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderList_ = new QListWidget(this);
    folderList_->setAccessibleName(tr("Folder contents"));
    folderList_->setSelectionMode(QAbstractItemView::SingleSelection);
    folderList_->setMinimumSize(420, 260);
    errorLabel_ = new QLabel(this);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    errorLabel_->hide();
    progressIndicator_ = new FerloBusyIndicator(tr("Talking to the server"), this);

    newFolderButton_ = new QPushButton(tr("New Folder…"), this);
    auto* buttons = new QDialogButtonBox(this);
    cancelButton_ = buttons->addButton(QDialogButtonBox::Cancel);
    openButton_ = buttons->addButton(tr("Open"), QDialogButtonBox::AcceptRole);
    openButton_->setDefault(true);

    auto* location = new QHBoxLayout;
    location->addWidget(upButton_);
    location->addWidget(locationLabel_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(location);
    layout->addWidget(folderList_, 1);
    layout->addWidget(errorLabel_);
    layout->addWidget(progressIndicator_);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(newFolderButton_);
    buttonRow->addStretch(1);
    buttonRow->addWidget(buttons);
    layout->addLayout(buttonRow);

    connect(upButton_, &QToolButton::clicked, this, [this] { goUp(); });
    // What counts as activation follows the platform, for instance a double click or the Enter
    // key.
    connect(folderList_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { enterItem(item); });
    connect(newFolderButton_, &QPushButton::clicked, this, [this] { askForFolderName(); });
    connect(openButton_, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
}

void FerloRemoteOpenPanel::setConnectionSettings(const platform::RemoteConnectionSettings& settings)
{
    manager_->setSettings(settings);
}

// The Cancel button is left out on purpose: it is the way to abandon an operation that is still
// running.
void FerloRemoteOpenPanel::setBusy(bool busy)
{
    busy_ = busy;
    progressIndicator_->setBusy(busy);
    for (QWidget* control : std::initializer_list<QWidget*>{upButton_, folderList_, newFolderButton_, openButton_})
        control->setEnabled(!busy);
    upButton_->setEnabled(!busy && directoryURL_.path() != QStringLiteral("/"));
}

// The shown folder changes only once the server has answered. The handler is called last, when
// directoryURL_ and the list are up to date, and not at all if the answer is dropped, so callers
// cannot count on hearing back after a cancel.
void FerloRemoteOpenPanel::setDirectoryURL(const QUrl& url, DirectoryHandler handler)
{
    QUrl folder = url;
    // A folder's path ends in "/" throughout this class. goUp() depends on it: ".." resolved
    // against "/srv/www/" gives "/srv/", but against "/srv/www" it would give "/". createFolder()
    // depends on it too when it appends a name. An empty path becomes "/".
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path() + QLatin1Char('/'));
    showError(QString());
    locationLabel_->setText(tr("Connecting to %1…").arg(folder.host()));
    using Listing = std::optional<QList<platform::RemoteItem>>;
    runServerOperation<Listing>(
        [folder](platform::RemoteFileManager& manager, int timeout, platform::Error* error) {
            return manager.contentsOfDirectory(folder, timeout, error);
        },
        [this, folder, handler](const Listing& items, const platform::Error& error) {
            // Takes back the "Connecting" text. After a failure the label names the folder that is
            // still listed, or nothing if none was listed yet.
            locationLabel_->setText(locationText(directoryURL_));
            if (!items) {
                showError(error.description);
                if (handler)
                    handler(error);
                return;
            }
            directoryURL_ = folder;
            locationLabel_->setText(locationText(folder));
            showEntries(*items);
            if (handler)
                handler(std::nullopt);
        });
}

// Folders come first, then files, each group in the order of the user's locale. Clearing the list
// also drops the selection, so URL() falls back to the folder shown.
void FerloRemoteOpenPanel::showEntries(const QList<platform::RemoteItem>& items)
{
    QList<platform::RemoteItem> sorted = items;
    std::sort(sorted.begin(), sorted.end(), [](const platform::RemoteItem& a, const platform::RemoteItem& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return QString::localeAwareCompare(nameOf(a.url), nameOf(b.url)) < 0;
    });
    folderList_->clear();
    for (const platform::RemoteItem& entry : sorted) {
        // Passing the list as parent appends the item at once, so the sorted order is the order
        // shown.
        auto* item = new QListWidgetItem(
            style()->standardIcon(entry.isDirectory ? QStyle::SP_DirIcon : QStyle::SP_FileIcon), nameOf(entry.url),
            folderList_);
        item->setData(urlRole, entry.url);
        // Only folders can be chosen or entered.
        if (!entry.isDirectory)
            item->setFlags(Qt::NoItemFlags);
    }
}

QString FerloRemoteOpenPanel::locationText(const QUrl& folder)
{
    return folder.isEmpty() ? QString() : tr("%1 on %2").arg(folder.path(), folder.host());
}

// The last part of the path, with or without a closing slash: "/srv/www/" and "/srv/www" both give
// "www". The root gives an empty string.
QString FerloRemoteOpenPanel::nameOf(const QUrl& url)
{
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.section(QLatin1Char('/'), -1);
}

void FerloRemoteOpenPanel::showError(const QString& text)
{
    errorLabel_->setText(text);
    errorLabel_->setVisible(!text.isEmpty());
}

QString FerloRemoteOpenPanel::errorText() const
{
    return errorLabel_->text();
}

void FerloRemoteOpenPanel::enterItem(QListWidgetItem* item)
{
    // File entries have no flags at all, so the test for ItemIsEnabled is what keeps them from
    // being entered.
    if (!busy_ && item && (item->flags() & Qt::ItemIsEnabled))
        setDirectoryURL(item->data(urlRole).toUrl());
}

void FerloRemoteOpenPanel::goUp()
{
    if (busy_ || directoryURL_.path() == QStringLiteral("/"))
        return;
    setDirectoryURL(directoryURL_.resolved(QUrl(QStringLiteral(".."))));
}

QUrl FerloRemoteOpenPanel::URL() const
{
    // The current item can lose its selection and stay current, so both are checked before it
    // counts as the choice.
    const QListWidgetItem* selected = folderList_->currentItem();
    if (selected && selected->isSelected() && (selected->flags() & Qt::ItemIsEnabled))
        return selected->data(urlRole).toUrl();
    return directoryURL_;
}

void FerloRemoteOpenPanel::askForFolderName()
{
    // Opened without blocking; the name arrives through textValueSelected when the user accepts,
    // and the dialog deletes itself when closed.
    auto* ask = new QInputDialog(this);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(tr("New Folder"));
    ask->setLabelText(tr("Name of the new folder:"));
    ask->setTextValue(tr("untitled folder"));
    connect(ask, &QInputDialog::textValueSelected, this, [this](const QString& name) { createFolder(name); });
    ask->open();
}

void FerloRemoteOpenPanel::createFolder(const QString& name)
{
    if (busy_ || directoryURL_.isEmpty())
        return;
    const QString trimmed = name.trimmed();
    // The name must stay a single path component: "." and ".." would point at existing folders,
    // and "a/b" would reach a level deeper. QChar() is the null character.
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")
        || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QChar())) {
        showError(tr("\"%1\" cannot be the name of a folder.").arg(name));
        return;
    }
    QUrl folder = directoryURL_;
    // With "/srv/" shown, " reports " becomes "/srv/reports/". setPath takes decoded text by
    // default, so a "?" in the name stays part of the path.
    folder.setPath(directoryURL_.path() + trimmed + QLatin1Char('/'));
    runServerOperation<bool>(
        [folder](platform::RemoteFileManager& manager, int timeout, platform::Error* error) {
            return manager.createDirectory(folder, false, timeout, error);
        },
        [this, trimmed](const bool& created, const platform::Error& error) {
            if (!created) {
                showError(tr("Could not create the folder %1: %2").arg(trimmed, error.description));
                return;
            }
            // The new folder comes back selected, ready to be chosen.
            setDirectoryURL(directoryURL_, [this, trimmed](const std::optional<platform::Error>& failure) {
                if (failure)
                    return;
                // Finds nothing if the server lists the folder under a different spelling; then no
                // entry is selected.
                const auto found = folderList_->findItems(trimmed, Qt::MatchExactly);
                if (!found.isEmpty())
                    folderList_->setCurrentItem(found.first());
            });
        });
}

void FerloRemoteOpenPanel::beginWithCompletionHandler(std::function<void(int)> handler)
{
    completionHandler_ = std::move(handler);
    show();
    raise();
    activateWindow();
}

// Open is ignored while an operation runs or when there is no folder to return; Cancel goes
// through in either case. Cancelling does not interrupt the job on the pool thread, it only makes
// its answer unwanted.
void FerloRemoteOpenPanel::finish(int response)
{
    if (response == okResponse && (busy_ || URL().isEmpty()))
        return;
    ++generation_; // what is still running is no longer wanted
    // The dropped answer will not clear the busy state, so it is cleared here.
    setBusy(false);
    hide();
    // The handler is taken out before it is called, so it runs once even if it calls cancel() or
    // shows the panel again.
    if (auto handler = std::exchange(completionHandler_, nullptr))
        handler(response);
}

// Escape and the window's close button arrive here. Going through cancel() instead of the base
// class makes sure the handler hears of them.
void FerloRemoteOpenPanel::reject()
{
    cancel();
}
