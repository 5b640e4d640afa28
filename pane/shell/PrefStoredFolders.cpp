#include "pane/shell/PrefStoredFolders.h"

#include "model/files/Common.h"
#include "pane/shell/Pref.h"
#include "pane/shell/RetiredActionAlert.h"
#include "pane/shell/StoredFolderList.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/core/PreferenceDomain.h"

#include <QDir>

using Pref = ComVantorel_FerloPref;
using FolderPtr = ComVantorel_FerloFolder::Ptr;

namespace {

// The folder's rules are kept in a shared file whose path cannot be found,
// so the folder's own copy of the rules stands in for them. The set's load
// read the folder's local database, which says so: it is not read again.
bool sharedFileUnresolved(const ComVantorel_FerloRuleSet& set)
{
    return set.usesSharedFile() ? set.filePath().isEmpty() : set.sharedFileUnresolved();
}

} // namespace

void ComVantorel_FerloPrefStoredFolders::initializeFolders()
{
    platform::PreferenceDomain& domain = pref_.domain();
    // A damaged file is no empty list: the first-run folder written now
    // would stand for the user's folders once the file reads again.
    if (const platform::Error damage = domain.damage(); damage.isSet()) {
        reportUnread(damage);
        return;
    }
    if (!domain.contains(ComVantorel_FerloCommon::sourceDirectoriesKey)) {
        const QString downloads = ComVantorel_PemmetSystemInfo::sharedInstance()->userDownloadsDirectory();
        // A fresh home may not have it yet (the browser makes it on the first
        // download): made here, so that the welcome's word holds.
        if (!downloads.isEmpty() && !QDir().mkpath(downloads))
            PemmetLog(QStringLiteral("Could not make the Downloads folder %1.").arg(downloads));
        if (const FolderPtr folder = ComVantorel_FerloFolder::folderWithPath(downloads)) {
            ComVantorel_FerloCommon::writeSourceFolders(platform::Array{platform::Value(folder)});
            ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
        }
        if (!pref_.folderList_ || dynamic_cast<ComVantorel_FerloStoredFolderList*>(pref_.folderList_.get()))
            pref_.folderList_ = ComVantorel_FerloStoredFolderList::load();
    }
    pref_.folderList().writeFoldersIfDirty();
    const QString lastFolder = domain.stringValue(Pref::lastSelectedFolderIDKey);
    if (!lastFolder.isEmpty())
        pref_.folderList().selectFolderWithIdentifier(lastFolder);
}

void ComVantorel_FerloPrefStoredFolders::reportUnread(const platform::Error& damage)
{
    unread_ = true;
    const QString path = pref_.domain().filePath();
    PemmetLog(QStringLiteral("Could not read the watched folders from %1: %2").arg(path, damage.description));
    pref_.performWhenSelected([this, path, damage] {
        if (unread_)
            pref_.showAlertOnMainWindow(Pref::unreadSettingsTitle(),
                                        Pref::unreadSettingsText().arg(path, damage.description));
    });
}

void ComVantorel_FerloPrefStoredFolders::readAgain()
{
    unread_ = false;
    pref_.folderList_ = ComVantorel_FerloStoredFolderList::load();
    initializeFolders();
    loadRuleSets();
    emit pref_.storedFoldersRead();
    pref_.folderSelected(pref_.folderList().currentFolder());
    pref_.validateAllDeployments();
}

void ComVantorel_FerloPrefStoredFolders::loadRuleSets()
{
    ComVantorel_FerloRuleSet::setDoBackupsBeforeConversion(true);
    bool failed = false;
    for (const FolderPtr& folder : pref_.folderList().folders()) {
        const ComVantorel_FerloRuleSetPtr set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
        if (set && sharedFileUnresolved(*set)) {
            PemmetLog(QStringLiteral("Could not resolve path for rulset file for folder %1.").arg(folder->path()));
            failed = true;
        }
        if (!set || set->readError()) {
            PemmetLog(QStringLiteral("Could not read ruleset for folder %1.").arg(folder->path()));
            failed = true;
        }
    }
    if (failed)
        pref_.performWhenSelected([this] {
            pref_.showAlertOnMainWindow(Pref::tr("Could not load rules"),
                                        Pref::tr("Rules for one or more folders are corrupt and could not be loaded."));
        });
    const auto retired = [this](const QString& name) {
        pref_.performWhenSelected([this, name] {
            pref_.showAlertOnMainWindow(ComVantorel_FerloRetiredActionAlert::title(name),
                                        ComVantorel_FerloRetiredActionAlert::text(name));
        });
    };
    for (const QString& name : ComVantorel_FerloRetiredActionAlert::takeFoundActionNames())
        retired(name);
    ComVantorel_FerloRuleSet::setDoBackupsBeforeConversion(false);
}
