/*
 * Tests how an account's Ferlo files are removed, from the parts up to the whole. The first tests
 * end a process and its children; the next move the items to the Trash through a mover that the
 * test can make fail; the last run the uninstall from the settings pane against a live process
 * that owns the helper's name on the private bus. Control returns through signals, so each test
 * records the answers in a list and runs the event loop until one arrives. An account has to be
 * seeded, and a helper has to be serving, before the uninstall starts.
 */
#include "tests/pane/shell/UninstallFixture.h"

#include "pane/shell/HelperConnection.h"
#include "pane/shell/HelperShutdown.h"
#include "pane/shell/InfoTab.h"
#include "pemmet/SystemInfo.h"
#include "platform/system/ProcessTable.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TrashList.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QProcess>
#include <QKeyEvent>

#include <csignal>
#include <unistd.h>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Uninstaller = ComVantorel_FerloUninstaller;

// ---- Ending the helper and what it started ----------------------------------------

TEST(HelperShutdownTest, EndsAProcessAndItsChildrenThatIgnoreTheRequestByKillingThem)
{
    // The shell ignores TERM, and an ignored signal stays ignored in the programs it starts, so
    // the sleep does not react to TERM either. The wait keeps the shell alive as the parent of
    // that sleep.
    QProcess parent;
    ferlotest::PrivateBus::killWithParent(parent);
    parent.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep 30 & wait")});
    ASSERT_TRUE(parent.waitForStarted());
    const pid_t pid = pid_t(parent.processId());
    // Having started says only that the shell runs; it forks the sleep a little later, and taking
    // the first child before then would read from an empty list.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !platform::ProcessTable::childrenOf(pid).isEmpty(); }));
    // The child is recorded while its parent lives. Once the shell is gone the child gets another
    // parent, and asking for the children of this pid would no longer find it.
    const platform::ProcessTable::Facts child = platform::ProcessTable::childrenOf(pid).first();

    ComVantorel_FerloHelperShutdown shutdown;
    QList<bool> finished;
    QObject::connect(&shutdown, &ComVantorel_FerloHelperShutdown::finished, [&](bool gone) { finished.append(gone); });
    shutdown.start(pid, 200, 5000);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !finished.isEmpty(); }));
    EXPECT_TRUE(finished.first());
    EXPECT_FALSE(platform::ProcessTable::isRunning(child));
    // The event loop above may already have noticed the exit. waitForFinished answers false for a
    // process that is not running, so the state is looked at first.
    EXPECT_TRUE(parent.state() == QProcess::NotRunning || parent.waitForFinished(5000));
}

TEST(HelperShutdownTest, WithoutAHelperAnswersFromTheEventLoop)
{
    // Neither pid names a helper to end: 0 is no process, and the other is the test program
    // itself, which would not survive being treated as one. Both have to report that the helper is
    // gone.
    for (const pid_t pid : {pid_t(0), ::getpid()}) {
        ComVantorel_FerloHelperShutdown shutdown;
        QList<bool> finished;
    QObject::connect(&shutdown, &ComVantorel_FerloHelperShutdown::finished, [&](bool gone) { finished.append(gone); });
        shutdown.start(pid);
        // The answer must not arrive from inside start, so that a caller can finish its own
        // bookkeeping first; the list is still empty here and fills only once events run.
        EXPECT_TRUE(finished.isEmpty());
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !finished.isEmpty(); }));
        EXPECT_TRUE(finished.first()) << pid;
    }
}

// ---- Moving the account's files ---------------------------------------------------

using UninstallerTest = UninstallFixture;

// One item that cannot be moved stays in place, whole; the others still
// go, and the settings travel to the Trash intact rather than being emptied
// first.
TEST_F(UninstallerTest, AFailedMoveLeavesThatItemInPlaceAndTheRestMoved)
{
    seedAccount();
    const QString log = ComVantorel_FerloCommon::ferloLogFolder();
    const platform::Trash& trash = ComVantorel_PemmetSystemInfo::sharedInstance()->trash();
    QStringList trashed;
    // This mover refuses the log folder with an input/output error and hands every other item to
    // the real Trash, noting where each one landed.
    const Uninstaller uninstaller([&](const QString& item, platform::Error* error) {
        if (item == log) {
            *error = platform::Error{QStringLiteral("NSPOSIXErrorDomain"), EIO, QStringLiteral("Input/output error")};
            return QString();
        }
        // An empty path from a failed move would be noted as well, and would then upset the
        // comparison of the two sizes below.
        trashed.append(trash.moveToTrash(item, error));
        return trashed.last();
    });
    const Uninstaller::Report report = uninstaller.moveToTrash(Uninstaller::items());

    EXPECT_FALSE(report.succeeded());
    EXPECT_EQ(report.failed, QStringList{log});
    EXPECT_TRUE(QFile::exists(ComVantorel_FerloCommon::ferloLogFilePath()));
    // The folder and the log file in it are both expected, which shows that the failed item was
    // not partly emptied.
    EXPECT_EQ(ferloFilesOutsideTrash(), QStringList({log, ComVantorel_FerloCommon::ferloLogFilePath()}))
        << ferloFilesOutsideTrash().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(report.moved.contains(log));
    // The two lists are read in step below, so equal sizes are a precondition for indexing both
    // with i.
    ASSERT_EQ(report.moved.size(), trashed.size());
    // The Trash's own record of the original place must agree with the report, item by item and in
    // the same order.
    for (qsizetype i = 0; i < trashed.size(); ++i)
        EXPECT_EQ(trash.originalPath(trashed.at(i), nullptr), report.moved.at(i)) << trashed.at(i).toStdString();

    // The domain reads empty now; its trashed file still holds the folders.
    EXPECT_FALSE(domain().contains(ComVantorel_FerloCommon::sourceDirectoriesKey));
    // indexOf gives -1 when the settings file was not moved, and the assertion stops the test
    // before that is used as an index.
    const qsizetype plist = report.moved.indexOf(domain().filePath());
    ASSERT_GE(plist, 0);
    // The trashed file is opened as a domain of its own, from its name and folder. Only the last
    // suffix is cut off, so com.vantorel.Ferlo.plist gives the domain name com.vantorel.Ferlo.
    platform::PreferenceDomain restored(QFileInfo(trashed.at(plist)).completeBaseName(),
                                        QFileInfo(trashed.at(plist)).absolutePath());
    EXPECT_TRUE(restored.contains(ComVantorel_FerloCommon::sourceDirectoriesKey));
}

// An item the Trash refuses (here the log, kept inside the Trash itself)
// stays, the sheet names it and what did move, and neither that nor a
// second try writes the moved settings back.
TEST_F(UninstallerTest, ThePaneSaysWhatMovedAndWhatStayedAndTriesAgainWithoutWritingSettings)
{
    // Pointing the state folder into Trash/files puts the log folder at Trash/files/Ferlo, an item
    // that already lies in the Trash.
    QProcessEnvironment environment = ComVantorel_PemmetSystemInfo::sharedInstance()->roots().environment;
    const QString trashFiles = xdg("XDG_DATA_HOME", QStringLiteral("Trash/files"));
    ASSERT_TRUE(QDir().mkpath(trashFiles));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), trashFiles);
    // The old scope ends before the new one is built. A plain assignment would construct the new
    // one while the old one still stood.
    systemInfo_.reset();
    systemInfo_ = std::make_unique<ComVantorel_PemmetScopedSystemInfo>(
        std::make_shared<ComVantorel_PemmetSystemInfo>(ComVantorel_PemmetSystemInfo::Roots{environment}));
    // Seeding comes after the change of environment, so that the log is written under the new
    // state folder.
    seedAccount();
    startHelper();
    Pref& pref = makePref();
    pref.mainView()->show();
    QList<bool> finished;
    QObject::connect(&pref, &Pref::uninstallFinished, [&](bool succeeded) { finished.append(succeeded); });

    for (int attempt = 0; attempt < 2; ++attempt) {
        pref.performUninstall();
        // The list grows by one answer for each attempt: the first waits for size 1, the second
        // for size 2.
        ASSERT_TRUE(processUntil([&] { return finished.size() == attempt + 1; }));
        EXPECT_FALSE(finished.last());
        ASSERT_TRUE(openAlert());
        EXPECT_EQ(openAlert()->text(), QStringLiteral("Uninstall Failed"));
        const QString text = openAlert()->informativeText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("These could not be moved to the Trash and were left in place:\n"
                                                   "• ~/XDG_DATA_HOME/Trash/files/Ferlo\n")))
            << text.toStdString();
        // The first attempt moves the settings file and names it. The second finds none to move,
        // so a line naming it would mean that something had written the settings again.
        EXPECT_EQ(text.contains(QStringLiteral("• ~/XDG_CONFIG_HOME/com.vantorel.Ferlo.plist\n")), attempt == 0)
            << text.toStdString();
        ASSERT_TRUE(answerAlert(QStringLiteral("OK")));
        // The pane counts as uninstalled even though one item stayed behind and the signal carried
        // false.
        EXPECT_TRUE(pref.didUninstall());
        EXPECT_TRUE(QFile::exists(ComVantorel_FerloCommon::ferloLogFilePath()));
        EXPECT_EQ(ferloFilesOutsideTrash().join(QLatin1Char('\n')).toStdString(), "");
    }
    pref.appWillTerminate();
    EXPECT_EQ(ferloFilesOutsideTrash().join(QLatin1Char('\n')).toStdString(), "");
}

// ---- The whole uninstall, with the real helper --------------------------------------

class UninstallTest : public UninstallFixture {
protected:
    // The helper is ended before the fixture's teardown, because it still uses the test's bus and
    // home. A failed assertion can leave it running, so this cannot be left to the tests.
    void TearDown() override
    {
        if (helper_.state() != QProcess::NotRunning) {
            helper_.kill();
            helper_.waitForFinished(5000);
        }
        UninstallFixture::TearDown();
    }

    // The helper program from a bundle of the test's own, its worker the
    // worker's test build, on the private bus with the test's home.
    void startRealHelper()
    {
        const QString bundle = path(QStringLiteral("bundle/Ferlo.prefPane"));
        ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/bin")));
        ASSERT_TRUE(QFile::copy(ferlotest::binaryDir() + QStringLiteral("/resources/Info.plist"),
                                bundle + QStringLiteral("/Contents/Info.plist")));
        ASSERT_TRUE(QFile::link(ferlotest::binaryDir() + QStringLiteral("/tests/worker/ferloworker_testkit"),
                                bundle + QStringLiteral("/Contents/bin/ferloworker")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QProcessEnvironment home = ComVantorel_PemmetSystemInfo::sharedInstance()->roots().environment;
        // The test's home is laid over the system environment, so its entries win where both name
        // a variable. The bus address and the test switches go in afterwards and win over both.
        for (const QString& key : home.keys())
            env.insert(key, home.value(key));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        env.insert(QStringLiteral("FERLOHELPER_TEST_PANE_BUNDLE"), bundle);
        env.insert(QStringLiteral("FERLOWORKER_TEST_VIRTUAL_TIME"), QStringLiteral("1"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        helper_.setProcessEnvironment(env);
        helper_.setProcessChannelMode(QProcess::ForwardedChannels);
        ferlotest::PrivateBus::killWithParent(helper_);
        helper_.start(ferlotest::binaryDir() + QStringLiteral("/helper/program/FerloHelper"), {});
        // A helper that never started has no process id, and neither has a
        // free name: only a started one may count as serving it.
        ASSERT_TRUE(helper_.waitForStarted()) << helper_.errorString().toStdString();
        // A started process is not yet a serving one. The wait ends when the owner of the helper's
        // name on the bus is this very process.
        ASSERT_TRUE(processUntil([&] {
            return helper_.state() == QProcess::Running
                && ComVantorel_FerloHelperConnection::helperProcessID() == quint32(helper_.processId());
        }));
    }

    QProcess helper_;
};

TEST_F(UninstallTest, EndsTheHelperThenLeavesNoFerloFileOutsideARestorableTrash)
{
    seedAccount();
    // A fatal assertion returns only from the function it stands in, so without this check the
    // test would carry on with no helper.
    ASSERT_NO_FATAL_FAILURE(startRealHelper());
    // The facts are taken while the helper runs, to be compared with the process table after it
    // has ended.
    const auto helperFacts = platform::ProcessTable::facts(pid_t(helper_.processId()));
    ASSERT_TRUE(helperFacts);
    domain().setValue(Pref::lastRunVersionKey, ComVantorel_FerloCommon::ferloVersion());
    Pref& pref = makePref();
    pref.mainView()->show();
    QList<bool> finished;
    QObject::connect(&pref, &Pref::uninstallFinished, [&](bool succeeded) { finished.append(succeeded); });

    // Escape on the confirmation answers "Cancel".
    pref.infoTab()->uninstallButton()->click();
    ASSERT_TRUE(openAlert());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(openAlert(), &escape);
    // Sending the event delivers the key at once; this pass lets any work queued by closing the
    // alert finish before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(openAlert());
    EXPECT_FALSE(pref.isUninstalling());
    EXPECT_TRUE(platform::ProcessTable::isRunning(*helperFacts));

    // Cancelling must leave the button usable: the second click has to bring the confirmation up
    // again.
    pref.infoTab()->uninstallButton()->click();
    ASSERT_TRUE(answerAlert(QStringLiteral("Uninstall")));
    ASSERT_TRUE(processUntil([&] { return !finished.isEmpty(); }));
    // Nothing of the helper ran on once the moves began.
    EXPECT_FALSE(platform::ProcessTable::isRunning(*helperFacts));
    EXPECT_TRUE(platform::ProcessTable::childrenOf(helperFacts->pid).isEmpty());
    EXPECT_TRUE(finished.first());
    EXPECT_TRUE(pref.didUninstall());
    ASSERT_TRUE(openAlert());
    EXPECT_EQ(openAlert()->text(), QStringLiteral("Uninstall Succeeded"));
    EXPECT_TRUE(helper_.state() == QProcess::NotRunning || helper_.waitForFinished(5000));

    // Quitting the window afterwards writes nothing back.
    pref.appWillTerminate();
    ASSERT_TRUE(answerAlert(QStringLiteral("Close")));

    EXPECT_FALSE(pref.mainView()->isVisible());
    EXPECT_EQ(ferloFilesOutsideTrash().join(QLatin1Char('\n')).toStdString(), "");

    // An outside Trash client lists every item as restorable to where it was.
    QProcessEnvironment env = ComVantorel_PemmetSystemInfo::sharedInstance()->roots().environment;
    // The listing is made by an outside program, which has to be found through the PATH of the
    // test run.
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    const std::optional<QStringList> lines = ferlotest::trashList(env);
    // Without a listing there is nothing to compare, and the checks above have already run.
    if (!lines)
        return;
    // Each path is searched for with a space before it and a line end after it, so a folder ending
    // in /Ferlo is not found in a line ending in /Ferlo/rules. The added line end lets the last
    // line match too.
    const QString listed = lines->join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const QString& item : {ComVantorel_FerloCommon::ferloApplicationSupportPath(),
                                ComVantorel_FerloCommon::ferloCachesPath(), domain().filePath(),
                                ComVantorel_FerloCommon::ferloLogFolder(), ComVantorel_FerloCommon::ferloSharedPath(),
                                xdg("XDG_CONFIG_HOME", QStringLiteral("autostart/com.vantorel.FerloHelper.desktop")),
                                xdg("XDG_DATA_HOME",
                                    QStringLiteral("dbus-1/services/com.vantorel.FerloScheduler.service")),
                                Uninstaller::installedBundlePath()})
        EXPECT_TRUE(listed.contains(QLatin1Char(' ') + item + QLatin1Char('\n')))
            << item.toStdString() << "\n" << listed.toStdString();
}

// A helper that ignores the request to end is killed, and only then does
// anything move.
TEST_F(UninstallTest, AHelperThatWillNotEndIsKilledBeforeAnythingMoves)
{
    seedAccount();
    QProcess stubborn;
    ferlotest::PrivateBus::killWithParent(stubborn);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    stubborn.setProcessEnvironment(environment);
    // The ignored signal survives exec, and exec keeps the process id, so the pid of stubborn is
    // that of the fake scheduler and not of a shell around it.
    stubborn.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("trap '' TERM; exec '%1'")
                        .arg(ferlotest::binaryDir() + QStringLiteral("/tests/support/fake_scheduler/fake_scheduler"))});
    // The first output is taken as the sign that the fake is up; the assertion on the name's owner
    // below confirms it.
    ASSERT_TRUE(stubborn.waitForReadyRead(30000));
    const auto facts = platform::ProcessTable::facts(pid_t(stubborn.processId()));
    ASSERT_TRUE(facts);
    // If another process or none owned the name, the uninstall would have no stubborn helper to
    // end and the test would prove nothing.
    ASSERT_EQ(ComVantorel_FerloHelperConnection::helperProcessID(), quint32(facts->pid));
    Pref& pref = makePref();
    pref.mainView()->show();
    // The state is sampled inside the signal handler, at the moment the uninstall reports, and not
    // later when the process might have ended anyway.
    QList<bool> runningWhenMoved;
    QObject::connect(&pref, &Pref::uninstallFinished,
                     [&](bool) { runningWhenMoved.append(platform::ProcessTable::isRunning(*facts)); });

    pref.performUninstall();
    ASSERT_TRUE(processUntil([&] { return !runningWhenMoved.isEmpty(); }));
    EXPECT_FALSE(runningWhenMoved.first());
    EXPECT_TRUE(pref.didUninstall());
    EXPECT_TRUE(processUntil([&] { return stubborn.state() == QProcess::NotRunning; }));
    // QProcess reports a process ended by a signal as a crash, whereas a fake that had quit by
    // itself would give a normal exit.
    EXPECT_EQ(stubborn.exitStatus(), QProcess::CrashExit) << "the helper was killed";
    EXPECT_EQ(ferloFilesOutsideTrash().join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace panetest
