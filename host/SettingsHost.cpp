/*
 * Takes a settings module through one life: load() gets it from the library and places its view,
 * present() selects and shows it, and closing or destroying the window ends it in quit(). A null
 * module_ means not loaded or already ended, and present(), openFiles() and quit() then do
 * nothing.
 */
#include "host/SettingsHost.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QVBoxLayout>

QString SettingsHost::defaultLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../lib/libFerloPane.so"));
}

SettingsHost::SettingsHost()
{
    setWindowTitle(tr("Ferlo"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("ferlo"), QIcon::fromTheme(QStringLiteral("folder-open"))));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

SettingsHost::~SettingsHost()
{
    quit();
}

bool SettingsHost::load(const QString& libraryPath)
{
    library_.setFileName(libraryPath);
    const auto factory = reinterpret_cast<ComVantorel_FerloPaneModule::Factory>(
        library_.resolve(ComVantorel_FerloPaneModule::paneModuleFactoryName));
    if (!factory) {
        error_ = library_.errorString();
        return false;
    }
    module_.reset(factory());
    QWidget* view = module_->mainView();
    layout()->addWidget(view);
    module_->mainViewDidLoad();
    // Each side is at least the given minimum: a hint of 600 by 700 becomes 760 by 700.
    resize(layout()->sizeHint().expandedTo(QSize(760, 560)));
    return true;
}

void SettingsHost::present(const QStringList& files)
{
    if (!module_)
        return;
    module_->willSelect();
    show();
    module_->didSelect();
    selected_ = true;
    openFiles(files);
}

void SettingsHost::openFiles(const QStringList& files)
{
    if (!module_)
        return;
    for (const QString& file : files)
        module_->openFile(file);
}

void SettingsHost::activate()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void SettingsHost::closeEvent(QCloseEvent* event)
{
    // Comes before quit() so that SettingsHostService gives up the bus name before the module
    // shuts down.
    emit closing();
    quit();
    event->accept();
}

// Runs on closing and again from the destructor, where the module already reset makes it return at
// once.
void SettingsHost::quit()
{
    if (!module_)
        return;
    if (selected_) {
        module_->willUnselect();
        module_->didUnselect();
        selected_ = false;
    }
    module_->appWillTerminate();
    // The view belongs to the library's module: take it out before the module goes.
    if (QWidget* view = module_->mainView())
        view->setParent(nullptr);
    module_.reset();
}
