#pragma once

#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"
#include "pane/lists/ListsPane.h"
#include "platform/core/Error.h"

#include <QCoreApplication>
#include <QString>

#include <vector>

class ComVantorel_FerloRuleListController;

// Rules files in and out of the settings window.
//
// An export is a bare keyed archive of a fresh rule set holding the rules in
// list order (no header; active switches are not part of it), written
// atomically so that a failed export never damages a file already there.
// Reading goes through the rule-set reader, which decodes against the rule
// classes only and accepts an export and a folder's own rules file alike; a
// damaged file is refused with the reader's error and changes nothing.
// Imported rules arrive as new rules (new identifiers), switched off.
class ComVantorel_FerloRuleExchange {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloRuleExchange)

public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;

    static QString exportErrorTitle() { return tr("Export Error"); }
    static QString exportAllErrorText()
    {
        return tr("There was an error exporting your rules. Please check the folder's permissions");
    }
    static QString unreadableTitle() { return tr("The rules are either corrupt or not a valid rules file."); }
    static QString loadErrorTitle() { return tr("Could not load rules"); }

    ComVantorel_FerloRuleExchange(ComVantorel_FerloRuleListController& rules, ComVantorel_FerloListsPane& pane);

    // Writes the export file; an "Export Error" alert on failure.
    bool performExport(const std::vector<ComVantorel_FerloRulePtr>& rules, const QString& path);
    // Every rule of the folder (not only those a search shows).
    bool exportRulesOfFolder(const FolderPtr& folder, const QString& path);
    // One file per listed folder that has rules, under free names in
    // `directory`; answers the paths written.
    QStringList exportAllRules(const std::vector<FolderPtr>& folders, const QString& directory);
    // The file name of the folder's export among `folders` (the parent's name
    // added when another folder shares the display name; "/" becomes ":").
    static QString exportFileName(const ComVantorel_FerloFolder& folder, const std::vector<FolderPtr>& folders);
    // Reads the file and inserts its rules into the folder at the real index (-1: the end).
    bool importRulesFromFile(const QString& path, const FolderPtr& folder, int index);

private:
    ComVantorel_FerloRuleListController& rules_;
    ComVantorel_FerloListsPane& pane_;
};
