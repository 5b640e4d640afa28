/*
 * Writes rules to files and reads them back into a folder. The exports end in one routine that
 * puts the rules into a temporary rule set, writes it, and logs and shows a failure. An import
 * reads a rule set, makes its rules new and inactive, and leaves the insertion to the rule list
 * controller. Errors are shown through the pane, and the return values tell callers what
 * succeeded.
 */
#include "pane/lists/RuleExchange.h"

#include "model/rules/RulesFile.h"
#include "pane/lists/RuleListController.h"
#include "pane/shell/RetiredActionAlert.h"
#include "pemmet/Logging.h"
#include "platform/files/UniqueName.h"

#include <QDir>
#include <QTimer>

ComVantorel_FerloRuleExchange::ComVantorel_FerloRuleExchange(ComVantorel_FerloRuleListController& rules,
                                                           ComVantorel_FerloListsPane& pane)
    : rules_(rules), pane_(pane)
{
}

bool ComVantorel_FerloRuleExchange::performExport(const std::vector<ComVantorel_FerloRulePtr>& rules,
                                                  const QString& path)
{
    const auto set = std::make_shared<ComVantorel_FerloRuleSet>();
    platform::Array list;
    for (const ComVantorel_FerloRulePtr& rule : rules)
        list.append(platform::Value(rule));
    set->setRules(list);
    platform::Error error;
    if (ComVantorel_FerloRulesFile::exportRuleSet(*set, path, &error))
        return true;
    PemmetLog(QStringLiteral("Could not export rules to %1: %2").arg(path, error.description));
    pane_.showAlert(exportErrorTitle(), error.description);
    return false;
}

bool ComVantorel_FerloRuleExchange::exportRulesOfFolder(const FolderPtr& folder, const QString& path)
{
    const auto set = folder ? ComVantorel_FerloRuleSet::ruleSetForFolder(folder) : nullptr;
    // A missing folder or rule set gives false without an alert; a failed write has already shown
    // one.
    return set && performExport(set->ruleList(), path);
}

QString ComVantorel_FerloRuleExchange::exportFileName(const ComVantorel_FerloFolder& folder,
                                                      const std::vector<FolderPtr>& folders)
{
    const QString displayName = folder.displayName();
    // Folders are told apart by address, so this counts only the others with the same name. Two
    // folders called "Work" each count one, and both file names get the context after a dash.
    const auto sharing = std::count_if(folders.begin(), folders.end(), [&](const FolderPtr& other) {
        return other.get() != &folder && other->displayName() == displayName;
    });
    QString name = sharing == 0 ? displayName
                                : QStringLiteral("%1 %2 %3").arg(displayName, QChar(0x2014), folder.displayContext());
    // A slash would be read as a directory separator when the name is joined to a path: "A/B"
    // becomes "A:B".
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    return name + QLatin1Char('.') + ComVantorel_FerloRulesFile::fileExtension;
}

QStringList ComVantorel_FerloRuleExchange::exportAllRules(const std::vector<FolderPtr>& folders,
                                                          const QString& directory)
{
    QStringList written;
    for (const FolderPtr& folder : folders) {
        const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
        // Folders without rules get no file.
        if (!set || set->rules().isEmpty())
            continue;
        platform::Error error;
        const QString name = platform::UniqueName::inDirectory(directory, exportFileName(*folder, folders), &error);
        if (name.isEmpty()) {
            // A zero timer waits for the event loop, so the remaining folders are exported before
            // this alert appears.
            QTimer::singleShot(0, [pane = &pane_] { pane->showAlert(exportErrorTitle(), exportAllErrorText()); });
            continue;
        }
        const QString path = QDir(directory).filePath(name);
        // A failed file has its own alert and is left out of the answer; the loop goes on.
        if (performExport(set->ruleList(), path))
            written.append(path);
    }
    return written;
}

bool ComVantorel_FerloRuleExchange::importRulesFromFile(const QString& path, const FolderPtr& folder, int index)
{
    if (!folder)
        return false;
    try {
        platform::Error error;
        const auto set = ComVantorel_FerloRuleSet::readRuleSetFromFile(path, nullptr, &error);
        // Nothing has been inserted yet, so a refused file leaves the folder as it was.
        if (!set) {
            pane_.showAlert(unreadableTitle(), error.description);
            return false;
        }
        std::vector<ComVantorel_FerloRulePtr> rules = set->ruleList();
        using Retired = ComVantorel_FerloRetiredActionAlert;
        for (const QString& name : Retired::takeFoundActionNames())
            pane_.showAlert(Retired::title(name), Retired::text(name));
        // New identifiers keep a second import of the same file from producing two rules with one
        // identity. The switch must be off before insertRules(), which passes it on to the
        // folder's rule set.
        for (const ComVantorel_FerloRulePtr& rule : rules) {
            rule->resetIdentifier();
            rule->setActive(false);
        }
        // A readable file without rules still counts as a success, but the folder is not touched.
        if (!rules.empty())
            rules_.insertRules(std::move(rules), folder, index);
        return true;
    } catch (const std::exception& exception) {
        const QString reason = QString::fromLocal8Bit(exception.what());
        PemmetLog(QStringLiteral("Exception caught loading rules for folder %1: %2").arg(folder->path(), reason));
        pane_.showAlert(loadErrorTitle(), reason);
        return false;
    }
}
