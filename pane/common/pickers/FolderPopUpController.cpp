/*
 * Lets the user pick a destination folder, keeps the recent ones in order and can move a folder's
 * uses in the rules to a new place. Both panel commands end in takeFolderAt(), which sets the
 * value and calls selectionChanged(), and that in turn updates the recent list. A cancelled panel
 * or a path that gives no folder goes to resetObjectValue() instead, so the earlier value stays.
 * Abstract folders can be chosen but are neither recorded nor relocated.
 */
#include "pane/common/pickers/FolderPopUpController.h"

#include <QDir>
#include <QFileInfo>

namespace {

ComVantorel_FerloFolder::Ptr folderOf(const platform::Value& object)
{
    return object.as<ComVantorel_FerloFolder>();
}

} // namespace

ComVantorel_FerloFolderPopUpController::ComVantorel_FerloFolderPopUpController(QObject* parent)
    : ComVantorel_FerloPopUpController(parent), runPanel_(&ComVantorel_FerloOpenPanel::run),
      ruleSets_(&ComVantorel_FerloFolderRelocation::loadedRuleSets)
{
    setNoneItemTitle(tr("No folder selected"));
    setTitleAccessor(textOf(&ComVantorel_FerloFolder::displayName));
    setImageAccessor(iconNamedBy(&ComVantorel_FerloFolder::icon));
    setContextAccessor(textOf(&ComVantorel_FerloFolder::displayContext));
    // The title is also the key by which syncPopUp() enables or disables this item, so both take
    // it from relocateItemTitle().
    setExtraItems({{relocateItemTitle(), [this] { replaceFolder(); }, false}, {QString(), {}, true}});
}

QString ComVantorel_FerloFolderPopUpController::relocateItemTitle()
{
    return tr("Relocate Folder\u2026");
}

QString ComVantorel_FerloFolderPopUpController::toolTipForObject(const Value& object) const
{
    const auto folder = folderOf(object);
    return folder ? folder->displayPath() : QString();
}

bool ComVantorel_FerloFolderPopUpController::isObjectValid(const Value& object) const
{
    const auto folder = folderOf(object);
    return folder && folder->isValid();
}

void ComVantorel_FerloFolderPopUpController::syncPopUp()
{
    // The base class brings the pop-up up to date first; the relocate item is then set from the
    // value now held, and the flag keeps the same state for isRelocateEnabled().
    ComVantorel_FerloPopUpController::syncPopUp();
    const auto folder = folderValue();
    relocateEnabled_ = folder && !folder->isAbstractFolder();
    setExtraItemEnabled(relocateItemTitle(), relocateEnabled_);
}

void ComVantorel_FerloFolderPopUpController::selectionChanged()
{
    ComVantorel_FerloPopUpController::selectionChanged();
    recordRecentFolder();
}

// Abstract folders (parent, monitored, Trash) are never recorded.
void ComVantorel_FerloFolderPopUpController::recordRecentFolder()
{
    const Value current = objectValue();
    const auto folder = folderOf(current);
    if (!folder || folder->isAbstractFolder())
        return;
    QList<Value>& recent = mutableObjectList();
    // A list that arrives too long is cut before the search, so the steps below start from at most
    // eight entries.
    if (recent.count() > recentFolderLimit)
        recent.resize(recentFolderLimit);
    const qsizetype index = recent.indexOf(current);
    if (index >= 0)
        recent.removeAt(index);
    else if (recent.count() == recentFolderLimit)
        recent.removeLast();
    recent.prepend(current);
    // The rows have moved, so the pop-up is rebuilt before the current value is shown in it again.
    // The change is announced last, when list and pop-up agree.
    loadPopUp();
    resetObjectValue();
    announceObjectListChange();
}

ComVantorel_FerloOpenPanel::Request ComVantorel_FerloFolderPopUpController::panelRequest(
    const QString& startDirectory) const
{
    ComVantorel_FerloOpenPanel::Request request;
    request.chooseDirectories = true;
    request.startDirectory = startDirectory;
    return request;
}

void ComVantorel_FerloFolderPopUpController::takeFolderAt(const QString& path)
{
    // The value is set before selectionChanged(), because recording the recent folder reads it
    // back from objectValue().
    const ComVantorel_FerloFolder::Ptr folder = ComVantorel_FerloFolder::folderWithPath(path);
    if (!folder) {
        resetObjectValue();
        return;
    }
    setObjectValue(Value(folder));
    selectionChanged();
}

void ComVantorel_FerloFolderPopUpController::chooseNew()
{
    const auto current = folderValue();
    // The panel starts in the current folder if that is a real directory on disk, else in the
    // start directory, else in the home folder. An empty start directory fails isDir() and so
    // leads to the home folder too.
    QString start = current && !current->isAbstractFolder() ? current->path() : QString();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QFileInfo(startDirectory_).isDir() ? startDirectory_ : QDir::homePath();
    const std::optional<ComVantorel_FerloOpenPanel::Answer> answer = runPanel_(panelParent_, panelRequest(start));
    if (!answer) {
        resetObjectValue();
        return;
    }
    takeFolderAt(answer->path);
}

QString ComVantorel_FerloFolderPopUpController::scopeExplanation(int scope)
{
    const QString first = scope == 0
        ? tr("Any subfolders of the original folder will be left as is.")
        : tr("Subfolders will also be relocated, retaining their position relative to the one you select.");
    return QStringLiteral("%1 %2").arg(first, tr("This action is immediate and applies across all your rules."));
}

void ComVantorel_FerloFolderPopUpController::replaceFolder()
{
    const auto current = folderValue();
    // Checked here as well as in syncPopUp(), since this method is public and can be called while
    // the item is disabled.
    if (!current || current->isAbstractFolder() || current->path().isEmpty()) {
        resetObjectValue();
        return;
    }
    const QString oldPath = current->path();
    // The panel opens in the parent, so for /a/b it starts in /a with the old folder among its
    // siblings.
    ComVantorel_FerloOpenPanel::Request request = panelRequest(QFileInfo(oldPath).path());
    request.message = tr("Relocate this folder to point to a new location. Note that this will affect all uses of "
                         "this folder across all your rules.");
    request.prompt = tr("Replace");
    // The position in this list comes back as answer->scope: 0 is the folder alone, any other
    // value includes subfolders. Titles and explanations must therefore keep the same order.
    request.scopeTitles = {tr("This folder only"), tr("This folder and its subfolders")};
    request.scopeExplanations = {scopeExplanation(0), scopeExplanation(1)};
    const std::optional<ComVantorel_FerloOpenPanel::Answer> answer = runPanel_(panelParent_, request);
    if (!answer) {
        resetObjectValue();
        return;
    }
    // Cleaning drops a trailing slash and resolves dot parts, so /x/y/../z/ becomes /x/z before it
    // is used to build the new paths.
    const QString newPath = QDir::cleanPath(answer->path);
    const auto scope = answer->scope == 0 ? ComVantorel_FerloFolderRelocation::Scope::FolderOnly
                                          : ComVantorel_FerloFolderRelocation::Scope::WithSubfolders;
    ComVantorel_FerloFolderRelocation::relocate(ruleSets_(), oldPath, newPath, scope);
    emit folderRelocated(oldPath, newPath, scope);
    // Comes after the rules have changed and passes through selectionChanged(), so the new folder
    // also enters the recent list.
    takeFolderAt(newPath);
}
