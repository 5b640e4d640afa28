/*
 * Runs a dialog in which the user enters a server, a login, a path and perhaps an SSH key file,
 * and turns them into a URL and a credential. The widgets hold the entered values and the getters
 * read them afresh, so there is no second copy to keep in step. Typing leads to validate(), which
 * decides whether Connect is enabled. The protocol must be set before the port, since an empty
 * port field stands for that protocol's default. The outcome goes through endWithCode(), which
 * either ends a modal run or asks the completion handler whether the window may close.
 */
#include "helper/remote/FerloConnectionSettingsWindowController.h"

#include "helper/remote/FerloBusyIndicator.h"
#include "helper/remote/SshKeyFile.h"
#include "model/actions/ServerData.h"
#include "pemmet/Logging.h"
#include "platform/security/SecretStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Greys out the files the key-file chooser may not offer.
class KeyFileFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // A row is judged by the file path its source model reports. Without a path it keeps its
    // flags, and folders stay open to browsing unless their own name ends in ".pub".
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
        const QString path = index.data(QFileSystemModel::FilePathRole).toString();
        if (!path.isEmpty() && !FerloConnectionSettingsWindowController::shouldEnableURL(QUrl::fromLocalFile(path)))
            flags &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return flags;
    }
};

// Takes off one slash at most: "/srv/data" becomes "srv/data". URLIncludingUsername() puts it
// back.
QString withoutLeadingSlash(QString path)
{
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

} // namespace

// buildWindow() must come first, because the other calls use its widgets. Adding the first
// protocol also selects it, which already runs validate() through the connection made there.
FerloConnectionSettingsWindowController::FerloConnectionSettingsWindowController(QWidget* parent) : QDialog(parent)
{
    buildWindow();
    buildProtocolMenu();
    changeProtocol();
    validate();
}

FerloConnectionSettingsWindowController::~FerloConnectionSettingsWindowController() = default;

void FerloConnectionSettingsWindowController::buildWindow()
{
    setWindowTitle(tr("Connect to Server"));
    setAccessibleName(windowTitle());

    protocolPopUp_ = new QComboBox(this);
    serverField_ = new QLineEdit(this);
    portField_ = new QLineEdit(this);
    // The validator acts on typing only; text set by setPort() does not pass through it.
    portField_->setValidator(new QIntValidator(1, 65535, portField_));
    portField_->setMaximumWidth(90);
    usernameField_ = new QLineEdit(this);
    passwordField_ = new QLineEdit(this);
    passwordField_->setEchoMode(QLineEdit::Password);
    pathField_ = new QLineEdit(this);
    pathField_->setPlaceholderText(tr("Optional"));
    keyFileButton_ = new QToolButton(this);
    keyFileButton_->setIcon(QIcon::fromTheme(QStringLiteral("dialog-password"),
                                             style()->standardIcon(QStyle::SP_DialogOpenButton)));
    keyFileButton_->setToolTip(tr("Click to choose a key file for public key authentication."));
    progressIndicator_ = new FerloBusyIndicator(tr("Connecting"), this);

    // Plain names for assistive tools, without the ampersands that mark the shortcuts in the
    // labels below.
    const std::pair<QWidget*, QString> names[] = {
        {protocolPopUp_, tr("Protocol")}, {serverField_, tr("Server")},     {portField_, tr("Port")},
        {usernameField_, tr("User name")}, {passwordField_, tr("Password")}, {pathField_, tr("Path")},
        {keyFileButton_, tr("Key file")}};
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(name);

    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(serverField_, 1);
    serverRow->addWidget(portField_);
    // The password shares its row with the key-file button and takes the
    // button's room when the button is hidden.
    auto* passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(0);
    passwordRow->addWidget(passwordField_, 1);
    passwordRow->addWidget(keyFileButton_);

    auto* form = new QFormLayout;
    // The field may be a widget or a layout. A layout gives the label nothing to focus, so the
    // shortcut's target is passed separately.
    const auto row = [this, form](const QString& text, QWidget* buddy, auto field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        form->addRow(label, field);
    };
    row(tr("&Protocol:"), protocolPopUp_, protocolPopUp_);
    row(tr("&Server:"), serverField_, serverRow);
    row(tr("&User name:"), usernameField_, usernameField_);
    row(tr("Pass&word:"), passwordField_, passwordRow);
    row(tr("P&ath:"), pathField_, pathField_);

    auto* buttons = new QDialogButtonBox(this);
    connectButton_ = buttons->addButton(tr("Connect"), QDialogButtonBox::AcceptRole);
    cancelButton_ = buttons->addButton(QDialogButtonBox::Cancel);
    connectButton_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progressIndicator_);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    setUpCompleter(serverField_);
    setUpCompleter(usernameField_);
    passwordField_->installEventFilter(this);

    QObject::connect(connectButton_, &QPushButton::clicked, this, [this] { connectServer(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    QObject::connect(keyFileButton_, &QToolButton::clicked, this, [this] { chooseKeyFile(); });
    QObject::connect(protocolPopUp_, &QComboBox::currentIndexChanged, this, [this] { validate(); });
    QObject::connect(serverField_, &QLineEdit::editingFinished, this, [this] { serverFieldDidEndEditing(); });
    // textEdited reports typing but not setText(), so code that fills a field has to call
    // validate() itself.
    for (QLineEdit* field : {serverField_, portField_, usernameField_, passwordField_, pathField_})
        QObject::connect(field, &QLineEdit::textEdited, this, [this] { validate(); });
}

void FerloConnectionSettingsWindowController::buildProtocolMenu()
{
    protocolPopUp_->clear();
    const QIcon locked = QIcon::fromTheme(QStringLiteral("channel-secure-symbolic"),
                                          QIcon::fromTheme(QStringLiteral("security-high")));
    // A transparent icon indents the entries without a lock, so that the names line up. It also
    // stands in for the lock when the theme has neither icon.
    QPixmap blank(9, 11);
    blank.fill(Qt::transparent);
    for (const QString& scheme : {QStringLiteral("ftp"), QStringLiteral("ftps"), QStringLiteral("ftpes"),
                                 QStringLiteral("sftp"), QStringLiteral("http"), QStringLiteral("https")}) {
        const auto info = ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(scheme);
        if (!info)
            continue;
        // The scheme travels as item data, because protocol() and setProtocol() go by it and not
        // by the displayed name.
        protocolPopUp_->addItem(info->isSecure() && !locked.isNull() ? locked : QIcon(blank), info->displayName(),
                                scheme);
    }
}

void FerloConnectionSettingsWindowController::setUpCompleter(QLineEdit* field)
{
    // The field owns both objects. refreshCompletions() casts the model back to QStringListModel
    // unchecked, so another model type here needs a change there too.
    auto* completer = new QCompleter(new QStringListModel(field), field);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    field->setCompleter(completer);
    QObject::connect(field, &QLineEdit::textEdited, this, [this, field] { refreshCompletions(field); });
}

void FerloConnectionSettingsWindowController::refreshCompletions(QLineEdit* field)
{
    auto* model = static_cast<QStringListModel*>(field->completer()->model());
    QStringList names = completions(field, field->text());
    names.removeDuplicates(); // the popup shows each name once
    model->setStringList(names);
}

// Offers hosts for the server field and user names for the user field, the latter only from URLs
// whose host equals the server entered now. With users "anna" and "ben" known for that host,
// typing "A" gives "anna". Two URLs with one host give that host twice; the caller removes the
// repeat.
QStringList FerloConnectionSettingsWindowController::completions(const QLineEdit* field,
                                                                 const QString& partialWord) const
{
    QStringList names;
    if (partialWord.isEmpty() || (field != serverField_ && field != usernameField_))
        return names;
    for (const QUrl& url : completionURLs_) {
        const QString name = field == serverField_ ? url.host() : url.userName();
        if (field == usernameField_ && url.host() != server())
            continue;
        if (name.startsWith(partialWord, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

QString FerloConnectionSettingsWindowController::protocol() const
{
    return protocolPopUp_->currentData().toString();
}

// A scheme that is not in the menu gives index -1, which clears the selection; protocol() is then
// empty.
void FerloConnectionSettingsWindowController::setProtocol(const QString& scheme)
{
    protocolPopUp_->setCurrentIndex(protocolPopUp_->findData(scheme));
}

QString FerloConnectionSettingsWindowController::server() const
{
    return serverField_->text();
}

void FerloConnectionSettingsWindowController::setServer(const QString& server)
{
    serverField_->setText(server);
}

// An empty field means the protocol's default port, so the value can change with the protocol
// alone.
quint64 FerloConnectionSettingsWindowController::port() const
{
    return portField_->text().isEmpty() ? defaultPort() : portField_->text().toULongLong();
}

// The default port is shown as a placeholder and not as text, so it follows a later change of
// protocol. If the default is 22, setPort(22) empties the field, while setPort(2222) writes
// "2222".
void FerloConnectionSettingsWindowController::setPort(quint64 port)
{
    if (port == defaultPort()) {
        portField_->clear();
        portField_->setPlaceholderText(QString::number(defaultPort()));
    } else {
        portField_->setText(QString::number(port));
    }
}

QString FerloConnectionSettingsWindowController::username() const
{
    return usernameField_->text();
}

void FerloConnectionSettingsWindowController::setUsername(const QString& username)
{
    usernameField_->setText(username);
}

QString FerloConnectionSettingsWindowController::password() const
{
    return passwordField_->text();
}

void FerloConnectionSettingsWindowController::setPassword(const QString& password)
{
    passwordField_->setText(password);
}

QString FerloConnectionSettingsWindowController::path() const
{
    return pathField_->text();
}

void FerloConnectionSettingsWindowController::setPath(const QString& path)
{
    pathField_->setText(withoutLeadingSlash(path));
}

std::shared_ptr<const ComVantorel_FerloProtocolInfo> FerloConnectionSettingsWindowController::currentProtocolInfo() const
{
    return ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(protocol());
}

quint64 FerloConnectionSettingsWindowController::defaultPort() const
{
    const auto info = currentProtocolInfo();
    // Zero means that the protocol is unknown; changeProtocol() then leaves the placeholder as it
    // is.
    return info ? info->defaultPort() : 0;
}

// A chosen key file is remembered while a protocol without key support is selected, but it does
// not count until a protocol that can use it returns.
bool FerloConnectionSettingsWindowController::usesKeyFile() const
{
    const auto info = currentProtocolInfo();
    return !keyFileURL_.isEmpty() && info && info->canUseKeyFile();
}

// The order matters: setPort() compares with the default of the protocol set above it, and the
// password lookup needs the finished URL. A password inside the URL is not taken over.
void FerloConnectionSettingsWindowController::setURL(const QUrl& url)
{
    setProtocol(url.scheme());
    changeProtocol();
    setUsername(url.userName());
    setServer(url.host());
    setPort(url.port() > 0 ? quint64(url.port()) : defaultPort());
    setPath(url.path());
    fillInPassword();
}

// The port is written only when it differs from the default, and the password is left out. The
// folder gets a slash at both ends: "srv/data" becomes "/srv/data/", and an empty path becomes
// "/".
QUrl FerloConnectionSettingsWindowController::URLIncludingUsername(bool includeUsername) const
{
    QUrl url;
    url.setScheme(protocol());
    if (includeUsername)
        url.setUserName(username());
    url.setHost(server());
    if (port() != defaultPort())
        url.setPort(int(port()));
    QString folder = path();
    // An empty path is the server's root folder.
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    url.setPath(folder);
    return url;
}

// The password field holds the key's passphrase when a key is in use, so a new choice calls for a
// new lookup. An empty URL goes back to logging in by password.
void FerloConnectionSettingsWindowController::setKeyFileURL(const QUrl& url)
{
    keyFileURL_ = url;
    showKeyFileChoice();
    fillInPassword();
}

void FerloConnectionSettingsWindowController::showKeyFileChoice()
{
    keyFileButton_->setCheckable(true);
    keyFileButton_->setChecked(!keyFileURL_.isEmpty());
    keyFileButton_->setToolTip(keyFileURL_.isEmpty()
                                   ? tr("Click to choose a key file for public key authentication.")
                                   : tr("Using key file %1").arg(QFileInfo(keyFileURL_.toLocalFile()).fileName()));
}

platform::RemoteCredential FerloConnectionSettingsWindowController::credential() const
{
    return {username(), password(), usesKeyFile() ? keyFileURL_.toLocalFile() : QString()};
}

// Called by validate(), so it must not call validate() in turn. It changes the placeholder only; a
// port typed by the user survives a change of protocol.
void FerloConnectionSettingsWindowController::changeProtocol()
{
    if (defaultPort() != 0)
        portField_->setPlaceholderText(QString::number(defaultPort()));
    const auto info = currentProtocolInfo();
    keyFileButton_->setVisible(info && info->canUseKeyFile());
}

// The key file is read again at each call, so a file changed on disk counts at the next edit. One
// that cannot be read is logged and treated as not encrypted, which leaves Connect available.
void FerloConnectionSettingsWindowController::validate()
{
    bool encrypted = false;
    if (usesKeyFile()) {
        QFile key(keyFileURL_.toLocalFile());
        if (key.open(QIODevice::ReadOnly))
            encrypted = FerloSshKeyFile::isEncrypted(key.readAll());
        else
            PemmetLog(QStringLiteral("Error reading keyfile %1: %2").arg(keyFileURL_.toString(), key.errorString()));
    }
    // An empty password is accepted unless an encrypted key needs its passphrase. Server and user
    // name are always required.
    connectButton_->setEnabled(!busy_ && !server().isEmpty() && !username().isEmpty()
                               && (!encrypted || !password().isEmpty()));
    changeProtocol();
}

// Looks up the key's passphrase when a key is in use, otherwise the server's password. When
// nothing comes back, the field keeps its text. validate() follows because setPassword() does not
// trigger it.
void FerloConnectionSettingsWindowController::fillInPassword()
{
    const auto serverData =
        ComVantorel_FerloServerData::serverDataWithURL(URL(), usesKeyFile() ? keyFileURL_ : QUrl());
    platform::Error error;
    if (const std::optional<QString> stored = serverData->storedPassword(&error))
        setPassword(*stored);
    validate();
}

// Only the last suffix counts, and its case matters: "id_rsa.pub" is refused, while "id_rsa" and
// "id_rsa.pub.bak" are allowed.
bool FerloConnectionSettingsWindowController::shouldEnableURL(const QUrl& url)
{
    return QFileInfo(url.toLocalFile()).suffix() != QLatin1String("pub");
}

void FerloConnectionSettingsWindowController::chooseKeyFile()
{
    auto* panel = new QFileDialog(this, tr("Select an SSH key file to use for authentication."),
                                  QDir::homePath() + QStringLiteral("/.ssh"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The proxy model below works only with Qt's own dialog, so this option has to be set before
    // it.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    panel->setLabelText(QFileDialog::Accept, tr("Choose"));
    panel->setProxyModel(new KeyFileFilter(panel));
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QFileDialog::fileSelected, this, [this](const QString& file) {
        // The greyed rows do not cover a name typed by hand, so the choice is checked once more.
        if (!shouldEnableURL(QUrl::fromLocalFile(file)))
            return;
        // The passphrase is stored under this path. Resolving links gives one key file one entry,
        // whichever link it was chosen through.
        setKeyFileURL(QUrl::fromLocalFile(QFileInfo(file).canonicalFilePath()));
    });
    panel->open();
}

// Spreads a full URL typed or pasted into the server field over the other fields. An sftp URL with
// user "anna", port 2222 and path "/srv/data" leaves just the host here and "srv/data" in the path
// field.
void FerloConnectionSettingsWindowController::serverFieldDidEndEditing()
{
    const QString text = server().trimmed();
    const QUrl url(text, QUrl::StrictMode);
    // The test for "://" is needed because "myhost:22" also parses as a URL, with "myhost" as its
    // scheme.
    if (!url.isValid() || url.scheme().isEmpty() || !text.contains(QStringLiteral("://")))
        return; // a plain host name stays as typed
    // A scheme missing from the menu or an empty host leaves the text in place for the user to
    // correct.
    if (protocolPopUp_->findData(url.scheme()) < 0 || url.host().isEmpty()) {
        QApplication::beep();
        serverField_->setFocus();
        return;
    }
    setServer(url.host());
    setProtocol(url.scheme());
    changeProtocol();
    // A port, user name or password that the URL lacks keeps its present value. The path is
    // replaced even by an empty one.
    if (url.port() > 0)
        setPort(quint64(url.port()));
    if (!url.userName().isEmpty())
        setUsername(url.userName());
    if (!url.password().isEmpty())
        setPassword(url.password());
    setPath(url.path());
    validate();
}

void FerloConnectionSettingsWindowController::setBusy(bool busy)
{
    // Set before validate() runs, which reads it to keep Connect disabled. Cancel stays enabled
    // during the wait.
    busy_ = busy;
    progressIndicator_->setBusy(busy);
    for (QWidget* control : std::initializer_list<QWidget*>{usernameField_, passwordField_, serverField_, portField_,
                                                            protocolPopUp_, keyFileButton_})
        control->setEnabled(!busy);
    validate();
}

// Returns at once; the answer reaches the handler through endWithCode(). The password is looked up
// before the window appears.
void FerloConnectionSettingsWindowController::beginWithCompletionHandler(CompletionHandler handler)
{
    validate();
    fillInPassword();
    completionHandler_ = std::move(handler);
    modal_ = false;
    show();
    raise();
    activateWindow();
}

int FerloConnectionSettingsWindowController::runModal()
{
    validate();
    // While this is set, endWithCode() ends exec() through done() and the completion handler is
    // not asked.
    modal_ = true;
    const int code = exec();
    modal_ = false;
    hide();
    return code;
}

void FerloConnectionSettingsWindowController::endWithCode(int code)
{
    if (modal_) {
        done(code);
        return;
    }
    // Works on a copy, since closeEvent() clears the member. A handler that returns false keeps
    // the window open and stays in place for the next answer.
    const CompletionHandler handler = completionHandler_;
    if (handler && !handler(code))
        return;
    // Tells closeEvent() that the outcome is settled; otherwise closing would lead to reject() and
    // answer Cancel on top.
    closing_ = true;
    close();
    closing_ = false;
}

// A passphrase is filed under the key's path, so it serves every server that uses the key. A
// password is filed under server, user name and protocol type. The result and the error come from
// the store.
bool FerloConnectionSettingsWindowController::createKeychainItem(platform::Error* error) const
{
    if (usesKeyFile())
        return platform::SecretStore::setGenericPassword(ComVantorel_FerloServerData::keyPassphraseService(),
                                                         keyFileURL_.toLocalFile(), password(), error);
    const auto info = currentProtocolInfo();
    return platform::SecretStore::setInternetPassword(
        {server(), username(), QString(), info ? info->secProtocolType() : 0, 0}, password(), error);
}

void FerloConnectionSettingsWindowController::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        // The window's close button: Cancel, which may keep the window.
        QDialog::closeEvent(event);
        // The base class calls reject() and ignores the event if the dialog is still visible
        // afterwards. The handler must then survive for a later answer.
        if (!event->isAccepted())
            return;
    }
    completionHandler_ = nullptr;
    event->accept();
}

// The base version hides the dialog without asking the completion handler, so it is used for a
// modal run only.
void FerloConnectionSettingsWindowController::reject()
{
    // Escape and the window's close button answer Cancel like the button.
    if (modal_)
        QDialog::reject();
    else
        cancel();
}

// By the time the password field gains focus, the server and user name are usually filled in, so
// the lookup can succeed. Text already there is left alone, and the event still goes on to the
// field.
bool FerloConnectionSettingsWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == passwordField_ && event->type() == QEvent::FocusIn && passwordField_->text().isEmpty())
        fillInPassword();
    return QDialog::eventFilter(watched, event);
}
