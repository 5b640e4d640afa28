#pragma once

#include "model/actions/Registration.h"
#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "model/rules/Registration.h"
#include "pane/shell/Pref.h"
#include "pemmet/ScopedSystemInfo.h"
#include "platform/core/PreferenceDomain.h"
#include "tests/pane/shell/FakeHelper.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace panetest {

// A home of the test's own (XDG folders, Downloads, the preference domain),
// a private bus with a stand-in helper owning the scheduler's name, and the
// pane controller made on that.
class PaneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ferloRegisterFileModelClasses();
        ferloRegisterActionClasses();
        ferloRegisterRuleClasses();
        ComVantorel_FerloRuleSet::registerClasses();
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString place = path(QStringLiteral("home/") + QString::fromLatin1(name));
            QDir().mkpath(place);
            environment.insert(QString::fromLatin1(name), place);
        }
        QDir().mkpath(path(QStringLiteral("home/Downloads")));
        ASSERT_TRUE(ferlotest::useOwnMountTable(environment, root_.path()));
        systemInfo_ = std::make_unique<ComVantorel_PemmetScopedSystemInfo>(
            std::make_shared<ComVantorel_PemmetSystemInfo>(ComVantorel_PemmetSystemInfo::Roots{environment}));
        ASSERT_TRUE(bus_.isRunning()) << bus_.errorString().toStdString();
        ComVantorel_FerloCommon::setBusConnection(bus_.connect());
    }

    void TearDown() override
    {
        pref_.reset();
        helper_.reset();
        // Nothing of this test's home may stay queued or cached for a later
        // test: a set of another home left in the process-wide cache would
        // still count, e.g. as a rule that uses sizes.
        ComVantorel_FerloRuleSet::flushRuleSets();
        ComVantorel_FerloRuleSet::deleteAllRules();
        ComVantorel_FerloFolder::clearRegistry();
        ComVantorel_FerloCommon::setBusConnection(std::nullopt);
        systemInfo_.reset();
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString downloads() const { return path(QStringLiteral("home/Downloads")); }

    // Serves the stand-in helper on a connection of its own.
    FakeHelper& startHelper()
    {
        helper_ = std::make_unique<FakeHelper>();
        EXPECT_TRUE(helper_->publish(bus_.connect()));
        return *helper_;
    }

    // Folders of these names below the home, stored as the watched folders.
    QList<ComVantorel_FerloFolder::Ptr> storeWatchedFolders(const QStringList& names)
    {
        QList<ComVantorel_FerloFolder::Ptr> folders;
        platform::Array list;
        for (const QString& name : names) {
            QDir().mkpath(path(QStringLiteral("home/") + name));
            folders.append(ComVantorel_FerloFolder::folderWithPath(path(QStringLiteral("home/") + name)));
            EXPECT_TRUE(folders.last()) << name.toStdString();
            list.append(platform::Value(folders.last()));
        }
        EXPECT_TRUE(ComVantorel_FerloCommon::writeSourceFolders(list));
        return folders;
    }

    ComVantorel_FerloPref& makePref()
    {
        pref_ = std::make_unique<ComVantorel_FerloPref>();
        return *pref_;
    }

    platform::PreferenceDomain& domain() const { return *ComVantorel_FerloCommon::preferences(); }

    // Lets queued D-Bus traffic through until `done` holds (or a generous
    // bound passes, which fails the expectation that follows).
    template <typename Predicate>
    static bool processUntil(Predicate done)
    {
        QDeadlineTimer deadline(ferlotest::generousWaitMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    QTemporaryDir root_;
    std::unique_ptr<ComVantorel_PemmetScopedSystemInfo> systemInfo_;
    ferlotest::PrivateBus bus_;
    std::unique_ptr<FakeHelper> helper_;
    std::unique_ptr<ComVantorel_FerloPref> pref_;
};

} // namespace panetest
