#pragma once

#include "tests/model/rules/RuleTestSupport.h"
#include "tests/worker/testkit/CountingAction.h"

#include "model/actions/ShellScriptAction.h"
#include "model/engine/FileDB.h"
#include "model/engine/RuleEngine.h"
#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "model/scripts/ShellScript.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/Unit.h"
#include "pemmet/Registration.h"
#include "pemmet/Time.h"
#include "platform/core/Clock.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/core/PropertyList.h"
#include "platform/files/FileAnnotations.h"
#include "worker/WorkerRun.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <deque>
#include <functional>
#include <memory>

// A scheduler inside the test: answers from queues set by the test, records
// every call.
class ScriptedScheduler final : public ComVantorel_FerloSchedulerConnection {
public:
    // Answers of lastFileEventForPath in order; when empty, `defaultEvent`
    // (none: no answer at all).
    std::deque<std::optional<platform::Dictionary>> events;
    std::optional<platform::Dictionary> defaultEvent = platform::Dictionary();
    std::optional<bool> running = true;
    QStringList calls;
    std::optional<platform::Dictionary> metrics;

    std::optional<platform::Dictionary> lastFileEventForPath(const QString& path, const QString&) override
    {
        calls << QStringLiteral("events ") + path;
        if (onEventRequest)
            onEventRequest();
        if (events.empty())
            return defaultEvent;
        auto answer = events.front();
        events.pop_front();
        return answer;
    }
    std::optional<bool> isRunning() override
    {
        calls << QStringLiteral("isRunning");
        if (onRunningCheck)
            onRunningCheck();
        return running;
    }
    // Called on every request for changed paths (before each pass).
    std::function<void()> onEventRequest;
    // Called on every question whether the run may go on: the walk asks
    // before an item once the clock moved on by runningCheckInterval.
    std::function<void()> onRunningCheck;
    bool updateSchedulingForFolder(const QString&, const platform::Dictionary& sent) override
    {
        calls << QStringLiteral("metrics");
        metrics = sent;
        return true;
    }

    // A reply naming `path` (and everything below it) as changed.
    static platform::Dictionary changed(const QString& path)
    {
        auto paths = std::make_shared<ComVantorel_PemmetPathSet>(ComVantorel_PemmetPathSet::DropCovered);
        paths->addPath(path, ComVantorel_PemmetPathSet::subtreeDepth);
        return platform::Dictionary{{QStringLiteral("path"), platform::Value(paths)}};
    }
};

// Pauses that only move the test's clock on.
class RecordingSleeper final : public ComVantorel_FerloSleeper {
public:
    explicit RecordingSleeper(platform::ManualClock& clock) : clock_(clock) {}
    void sleepForSeconds(double seconds) override
    {
        pauses.append(seconds);
        clock_.advance(seconds);
        if (onSleep)
            onSleep();
    }
    QList<double> pauses;
    // Called during every pause, for what happens while the worker sleeps.
    std::function<void()> onSleep;

private:
    platform::ManualClock& clock_;
};

// A user with a watched folder in a temporary home, a clock the test moves,
// and whole worker runs of that folder in this process.
class WorkerFixture : public RuleSetFixture {
protected:
    using Keys = ComVantorel_FerloFileDB::Keys;

    void SetUp() override
    {
        RuleSetFixture::SetUp();
        pemmetRegisterClasses();
        ferloRegisterFileModelClasses();
        CountingAction::registerKind();
        ComVantorel_FerloFolder::resetProcessState();
        clock.setNow(platform::Date(800000000.0));
        scopedClock_.emplace(clock);
        actionLog = base + QStringLiteral("/actions.log");
    }
    void TearDown() override
    {
        scopedClock_.reset();
        ComVantorel_FerloFolder::resetProcessState();
        RuleSetFixture::TearDown();
    }

    // Makes the folder `name` below the work folder a watched folder.
    ComVantorel_FerloFolder::Ptr watch(const QString& path)
    {
        EXPECT_TRUE(QDir().mkpath(path));
        platform::Error error;
        folder = ComVantorel_FerloFolder::sourceFolderWithPath(path, &error);
        EXPECT_TRUE(folder) << error.toString().toStdString();
        EXPECT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(platform::Array{platform::Value(folder)}));
        return folder;
    }

    // A rule matching the file named `fileName` whose counting action logs `label`.
    ComVantorel_FerloRulePtr countingRule(const QString& fileName, const QString& label,
                                          const platform::Dictionary& options = platform::Dictionary())
    {
        auto rule = ComVantorel_FerloRule::initWithName(label);
        rule->setCriteria(platform::Array{
            platform::Value(ruletest::leaf("displayName", ruletest::equalTo(), platform::Value(fileName)))});
        rule->setActions(platform::Array{platform::Value(CountingAction::make(label, actionLog, options))});
        return rule;
    }

    // A rule, named after `extension`, on the items of that extension, running `actions`.
    static ComVantorel_FerloRulePtr extensionRule(const QString& extension, const platform::Array& actions)
    {
        auto rule = ComVantorel_FerloRule::initWithName(extension);
        rule->setCriteria(platform::Array{
            platform::Value(ruletest::leaf("extension", ruletest::equalTo(), platform::Value(extension)))});
        rule->setActions(actions);
        return rule;
    }

    // A real shell-script action running `body` with the item's path as $1.
    static ComVantorel_FerloActionPtr shellScriptAction(const QString& body)
    {
        auto action = std::make_shared<ComVantorel_FerloShellScriptAction>();
        action->setParameter(std::make_shared<ComVantorel_FerloShellScript>(QStringLiteral("/bin/sh"), body.toUtf8()));
        return action;
    }

    void saveRules(const QList<ComVantorel_FerloRulePtr>& rules, const platform::Dictionary& options = {})
    {
        auto set = ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
        for (const auto& rule : rules)
            set->rules().append(platform::Value(rule));
        for (const auto& [key, value] : options)
            set->setOption(value, key);
        platform::Error error;
        ASSERT_TRUE(set->flushWithError(&error)) << error.toString().toStdString();
        ComVantorel_FerloRuleSet::deleteAllRules();
    }

    // One whole run as the program makes it, after set-up; false when set-up failed.
    bool runWorker(bool forced = false)
    {
        ComVantorel_FerloFolder::resetProcessState();
        sleeper = std::make_shared<RecordingSleeper>(clock);
        sleeper->onSleep = duringPauses;
        worker = std::make_unique<ComVantorel_FerloWorkerRun>(folder->identifier(), forced, scheduler, sleeper);
        if (!worker->acquireFolderLock() || !worker->setUpWorker())
            return false;
        worker->run();
        worker->closeLockFile();
        return true;
    }

    QStringList loggedActions() const
    {
        QFile log(actionLog);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearActionLog() { QFile::remove(actionLog); }

    // The stored record of `name` in the folder's database.
    platform::Dictionary storedRecord(const QString& name) const
    {
        const auto database = ComVantorel_FerloFileDB::initWithPath(folder->path(),
                                                                    ComVantorel_FerloCommon::dbPathForFolder(*folder));
        if (!database)
            return {};
        return database->root().value(Keys::contents).toDictionary().value(name).toDictionary();
    }

    // A file with contents, its modification time `age` seconds before the test clock.
    QString makeFile(const QString& path, const QByteArray& contents = "data", double age = 3600)
    {
        EXPECT_TRUE(writeFile(path, contents));
        setAge(path, age);
        return path;
    }
    // Whether the work folder's file system keeps user attributes (tags).
    bool keepsTags()
    {
        const QString probe = makeFile(work + QStringLiteral("/probe"));
        const bool kept = platform::FileAnnotations::setTags(probe, {QStringLiteral("probe")}, nullptr);
        QFile::remove(probe);
        return kept;
    }
    // The tags of the file at `path`; "<error>" when they cannot be read.
    static QStringList tagsAt(const QString& path)
    {
        return platform::FileAnnotations::tags(path, nullptr).value_or(QStringList{QStringLiteral("<error>")});
    }
    void setAge(const QString& path, double age)
    {
        const double unixTime = clock.now().timeIntervalSinceReferenceDate() + platform::Date::unixEpochOffset - age;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixTime);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    void setPreference(const QString& key, const platform::Value& value)
    {
        ASSERT_TRUE(ComVantorel_FerloCommon::preferences()->setValue(key, value));
    }

    platform::ManualClock clock;
    std::shared_ptr<ScriptedScheduler> scheduler = std::make_shared<ScriptedScheduler>();
    std::shared_ptr<RecordingSleeper> sleeper;
    // Handed to the sleeper of each run (see RecordingSleeper::onSleep).
    std::function<void()> duringPauses;
    std::unique_ptr<ComVantorel_FerloWorkerRun> worker;
    ComVantorel_FerloFolder::Ptr folder;
    QString actionLog;

private:
    std::optional<platform::ScopedClock> scopedClock_;
};

// A worker fixture whose watched folder is "Inbox" below the work folder,
// ready when the test starts.
class InboxWorkerFixture : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        watched = work + QStringLiteral("/Inbox");
        watch(watched);
    }
    QString watched;
};
