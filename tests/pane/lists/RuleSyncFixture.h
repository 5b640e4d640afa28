#pragma once

#include "model/rules/RulesFile.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/PrefListsPane.h"
#include "pane/lists/RuleSyncController.h"
#include "pane/lists/SyncOptionsController.h"
#include "platform/core/Clock.h"
#include "platform/ui/ScriptedAlertService.h"
#include "tests/pane/lists/PaneListsFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <functional>

// Two watched folders, "Inbox" and "Desk", sharing one rules file in a
// synced folder, in the real settings window (offscreen) with real rule
// sets and files; alerts are answered by a scripted alert service.
class RuleSync : public PaneListsFixture {
protected:
    using Set = ComVantorel_FerloRuleSet;
    using Sync = ComVantorel_FerloRuleSyncController;

    void SetUp() override
    {
        PaneListsFixture::SetUp();
        lists->setAlertService(alerts);
        sync = &lists->ruleSync();
        // The test says when a settle interval passed.
        sync->watcher().setSettleInterval(3600 * 1000);
        shared = work + QStringLiteral("/Synced/Shared.ferlorules");
        ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/Synced")));
        lists->tab().rules().addRuleForFolder(ruletest::stampRule(QStringLiteral("Bills"), QStringLiteral("b")), inbox);
        sync->applySyncChoice(inbox, shared, true);
        sync->applySyncChoice(desk, shared, false);
        settle();
        ASSERT_TRUE(alerts.asked().isEmpty()) << alerts.asked().first().request.text.toStdString();
        pref->syncSettings();
    }

    // The shared file as another machine writes it: a new file renamed over it.
    void otherMachineWrites(const QStringList& names, const QString& path = {})
    {
        const QString target = path.isEmpty() ? shared : path;
        const QByteArray bytes = otherMachinesFile(names);
        const QString temporary = target + QStringLiteral(".sync-tmp");
        QFile file(temporary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()), 0);
    }

    static QByteArray otherMachinesFile(const QStringList& names)
    {
        auto other = std::make_shared<Set>();
        for (const QString& name : names)
            other->rules().append(platform::Value(ruletest::stampRule(name, name)));
        // Later than anything this machine did.
        other->setLastModificationTime(platform::Clock::currentDate().addingTimeInterval(60));
        return ComVantorel_FerloRulesFile::fileData(*other, nullptr);
    }

    // The watcher sees what happened, then a settle interval passes.
    void settleInterval()
    {
        sync->watcher().readQueuedEvents();
        sync->watcher().checkPending();
        settle();
    }

    // Runs the event loop until `condition` holds; false after a generous deadline.
    static bool waitFor(const std::function<bool()>& condition, int seconds = 60)
    {
        QDeadlineTimer deadline(seconds * 1000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    // Runs an outside tool (rsync, trash-put) in the test's home and data folders.
    void runTool(const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(environment);
        tool.setProcessEnvironment(env);
        tool.start(program, arguments);
        ASSERT_TRUE(tool.waitForFinished(120 * 1000)) << program.toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << program.toStdString() << ": " << tool.readAllStandardError().toStdString();
    }

    static QStringList names(const ComVantorel_FerloFolder::Ptr& folder)
    {
        QStringList list;
        for (const auto& rule : Set::ruleSetForFolder(folder)->ruleList())
            list << rule->name();
        return list;
    }

    // The rule names in a rules file on disk; "unreadable" when it cannot be read.
    static QStringList namesInFile(const QString& path)
    {
        platform::Error error;
        const auto set = Set::readRuleSetFromFile(path, nullptr, &error);
        if (!set)
            return {QStringLiteral("unreadable")};
        QStringList list;
        for (const auto& rule : set->ruleList())
            list << rule->name();
        return list;
    }

    // The list's own object for `folder` (the list holds the folders it read back).
    ComVantorel_FerloFolder::Ptr listed(const ComVantorel_FerloFolder::Ptr& folder) const
    {
        for (const auto& candidate : lists->tab().folders().folderList())
            if (candidate->isEqual(*folder))
                return candidate;
        return folder;
    }

    static QString ownCopy(const ComVantorel_FerloFolder::Ptr& folder)
    {
        return Set::_ruleSetFilePathForFolder(*folder);
    }

    QStringList askedTitles() const
    {
        QStringList titles;
        for (const auto& asked : alerts.asked())
            titles << asked.request.title;
        return titles;
    }

    // Edits the inbox's rules here without saving them yet.
    void editHere(const QString& name)
    {
        lists->tab().rules().addRuleForFolder(ruletest::stampRule(name, name), inbox);
    }

    platform::ui::ScriptedAlertService alerts;
    Sync* sync = nullptr;
    QString shared;
};

// The folders of RuleSync, made only in the child process that a trial on
// its own display starts with `childVariable` set: the parent only starts it.
class RuleSyncInChild : public RuleSync {
protected:
    explicit RuleSyncInChild(const char* childVariable) : childVariable_(childVariable) {}

    void SetUp() override
    {
        if (qEnvironmentVariableIsSet(childVariable_))
            RuleSync::SetUp();
    }
    void TearDown() override
    {
        if (qEnvironmentVariableIsSet(childVariable_))
            RuleSync::TearDown();
    }

private:
    const char* childVariable_;
};
