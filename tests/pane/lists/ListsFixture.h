#pragma once

#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "pane/lists/FolderListController.h"
#include "pane/lists/FolderListStore.h"
#include "pane/lists/ListsPane.h"
#include "pane/lists/RuleListController.h"
#include "platform/ui/MotionSetting.h"
#include "tests/model/rules/RuleTestSupport.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QStringList>

#include <functional>

// The settings window around the lists, as far as they reach it: it records
// what it was asked (deployments, alerts, questions) and answers questions
// and the rule editor as the test says.
class RecordingPane : public ComVantorel_FerloListsPane {
public:
    void validateDeploymentForFolder(const FolderPtr& folder) override { validated.append(folder->identifier()); }
    void removeDeploymentForFolder(const FolderPtr& folder) override { removed.append(folder->identifier()); }
    void validateAllDeployments() override { ++validatedAll; }
    void syncSettings() override { ++synced; }
    void syncAllSettings() override { ++synced; }
    void showAlert(const QString& title, const QString& text) override { alerts.append(title + QStringLiteral(": ") + text); }
    void askUser(const QString& title, const QString& text, const QString&, const QString&,
                 AnswerHandler handler) override
    {
        questions.append(title + QStringLiteral(": ") + text);
        handler(answer);
    }
    void runRuleEditor(const FolderPtr&, const ComVantorel_FerloRulePtr& rule, RuleHandler handler) override
    {
        edited.append(rule->name());
        if (editor)
            editor(rule, handler);
    }
    void beep() override { ++beeps; }
    platform::Value preferenceValue(const QString& key) const override { return preferences.value(key); }
    void setPreferenceValue(const platform::Value& value, const QString& key) override
    {
        preferences.setValue(key, value);
    }
    void showHelpText(const QString& text, QWidget*, int edge, const QString& defaultsKey) override
    {
        helpTexts.append(QStringLiteral("%1 %2: %3").arg(defaultsKey).arg(edge).arg(text));
    }

    const platform::ui::MotionSetting* motionSetting() const override { return &motion; }

    platform::Dictionary preferences;
    // The desktop's reduced-motion setting as the window hands it on.
    platform::ui::MotionSetting motion;
    QStringList validated, removed, alerts, questions, edited, helpTexts;
    int validatedAll = 0, synced = 0, beeps = 0;
    bool answer = true;
    // Plays the user in the editor: gets the rule shown and the handler of the finished rule.
    std::function<void(const ComVantorel_FerloRulePtr&, const RuleHandler&)> editor;
};

// A user of our own (RuleSetFixture) with a folder list and a rule list
// wired as in the window: selecting a folder shows its rules.
class ListsFixture : public RuleSetFixture {
protected:
    void SetUp() override
    {
        RuleSetFixture::SetUp();
        folders.setDelegate(&store);
        folders.setConfirmation([this](const QString& title, const QString& text, std::function<void(bool)> answer) {
            pane.askUser(title, text, QStringLiteral("Remove"), QStringLiteral("Cancel"), std::move(answer));
        });
        QObject::connect(&folders, &ComVantorel_FerloFolderListController::folderSelected, &rules,
                         [this](const ComVantorel_FerloFolder::Ptr& folder) { rules.loadRules(folder); });
    }
    void TearDown() override
    {
        ComVantorel_FerloFolder::clearRegistry();
        RuleSetFixture::TearDown();
    }

    // Runs what was left for the next turn of the event loop (alerts).
    static void settle() { QCoreApplication::processEvents(); }

    // A folder added through the list, with `count` rules named "<name> rule N".
    ComVantorel_FerloFolder::Ptr addFolderWithRules(const QString& name, int count)
    {
        const auto folder = watchedFolder(name);
        folders.insertFolder(folder, -1);
        for (int number = 1; number <= count; ++number)
            rules.addRuleForFolder(
                ruletest::stampRule(QStringLiteral("%1 rule %2").arg(name).arg(number), name + QStringLiteral(".txt")),
                folder);
        return folder;
    }

    // Opens the in-place editor of the rule at `row` in the rules table, as
    // the rename menu item does; none when it did not open.
    static QLineEdit* startRenaming(QListView* view, int row)
    {
        view->setCurrentIndex(view->model()->index(row, 0));
        view->edit(view->currentIndex());
        return qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()));
    }

    QStringList ruleNames() const
    {
        QStringList names;
        for (const auto& rule : rules.currentRules())
            names.append(rule->name());
        return names;
    }

    RecordingPane pane;
    ComVantorel_FerloFolderListStore store{pane};
    ComVantorel_FerloFolderListController folders;
    ComVantorel_FerloRuleListController rules{&pane};
};
