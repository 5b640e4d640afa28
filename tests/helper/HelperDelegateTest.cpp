// The delegate's own duties beside the server: the uninstall-log check at
// start-up and on returning to the session, and files opened with the
// helper, handed to the settings window.

#include "tests/helper/HelperFixture.h"
#include "tests/model/engine/UninstallLogEntry.h"

#include "tests/support/PrivateBus.h"

#include "helper/FerloPreferencesLauncher.h"
#include "helper/HelperDelegate.h"
#include "model/engine/Helper.h"
#include "model/engine/UninstallLog.h"
#include "model/files/TrashFolder.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

using Announcements = ComVantorel_FerloHelper::Announcements;

namespace {

// The settings window as the helper sees it: a name and Activate.
class FakeSettingsWindow : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public slots:
    // Exported on the bus as a slot, so the helper's call arrives here through the event loop. The
    // map is ignored because the tests only need to know how often the window was brought forward.
    void Activate(const QVariantMap&) { ++activations; }

public:
    int activations = 0;
};

// Collects the helper's "openFileNotification" announcements.
class AnnouncementListener : public QObject {
    Q_OBJECT

public slots:
    // The tests connect this by its signature as text, so a changed name or parameter type still
    // compiles and only shows when connect() returns false.
    void openFile(const QString& object, const QVariantMap& userInfo)
    {
        // Object and path are joined with one space, so a single string comparison checks both.
        files.append(object + QLatin1Char(' ') + userInfo.value(Announcements::fileKey).toString());
    }

public:
    QStringList files;
};

// Runs the delegate and its scheduler inside the test process on a private bus, with a shell
// script in the worker's place that only records its arguments.
class HelperDelegateTest : public HelperFixture {
protected:
    void SetUp() override
    {
        HelperFixture::SetUp();
        ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
        connection = bus.connect();
        workerLog = base + QStringLiteral("/worker.log");
        const QString script = base + QStringLiteral("/worker.sh");
        // Each run appends its arguments as one line, so a worker started with an identifier and
        // "force" leaves "<identifier> force" in the log.
        ASSERT_TRUE(writeFile(script, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(workerLog).toUtf8()));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ComVantorel_FerloCommon::setFolderwatchPath(script);
        // The scheduler stays stopped: only the check starts workers.
        setHelperPreference(ComVantorel_FerloCommon::runStateKey, false);
        scheduler = std::make_unique<FerloScheduler>();
        scheduler->watchMounts(stillMountTable());
        delegate = std::make_unique<FerloHelperDelegate>(*scheduler, connection);
        // Both lambdas capture the fixture and are connected before any test calls the delegate,
        // so no start or end is missed.
        QObject::connect(scheduler.get(), &FerloScheduler::workerStarted,
                         [this](const QString& identifier) { started.append(identifier); });
        QObject::connect(scheduler.get(), &FerloScheduler::workerEnded, [this] { ++ended; });
    }
    void TearDown() override
    {
        // The delegate was built on a reference to the scheduler, so it has to go first.
        delegate.reset();
        scheduler.reset();
        // The path was set through a static call and would otherwise still name this test's script
        // in the next test.
        ComVantorel_FerloCommon::setFolderwatchPath(QString());
        HelperFixture::TearDown();
    }

    // A failed ASSERT leaves only this function; the calling test carries on, marked as failed.
    void setHelperPreference(const QString& key, const platform::Value& value)
    {
        const auto domain = ComVantorel_FerloCommon::preferenceDomain(ComVantorel_FerloCommon::helperPreferencesDomainName);
        domain->setValue(key, value);
        ASSERT_TRUE(domain->synchronize());
    }

    // A log that does not exist yet reads as no runs. Skipping empty parts drops the piece after
    // the last newline, so one run gives one entry.
    QStringList workerRuns() const
    {
        QFile log(workerLog);
        return log.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }

    ferlotest::PrivateBus bus;
    // A placeholder without a connection until SetUp replaces it with one to the private bus.
    QDBusConnection connection{QString()};
    QString workerLog;
    std::unique_ptr<FerloScheduler> scheduler;
    std::unique_ptr<FerloHelperDelegate> delegate;
    QStringList started;
    int ended = 0;
};

TEST_F(HelperDelegateTest, TheTrashRunsWhenTheUninstallLogHasNewsAtStartAndOnReturningToTheSession)
{
    const QString trash = ComVantorel_FerloFolder::trashFolder()->identifier();
    ComVantorel_FerloUninstallLog log(ComVantorel_FerloUninstallLog::defaultPath());
    ASSERT_TRUE(log.appendEntry(ferlotest::uninstallLogEntry(QStringLiteral("Writer.desktop"), clock.now())));
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(started, QStringList{trash}) << "undeployed and with the scheduler stopped, the Trash still runs";
    // Waiting for the worker's end makes sure the script has written its line before the log is
    // read.
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
    EXPECT_EQ(workerRuns(), QStringList{trash + QStringLiteral(" force")});

    // The worker has read the log since (the log's own time stamp is the
    // real time): nothing new, no run.
    log.writeOutLastCheckDate(platform::SystemClock().now().addingTimeInterval(60.0));
    // The check date was put 60 seconds ahead of the real time, later than the log's own time
    // stamp, so neither entry point finds news and the count stays at 1.
    delegate->userSwitchedIn();
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(started.size(), 1);

    // Software uninstalled while the user was away: news on returning.
    const struct timespec later[2] = {{0, UTIME_NOW}, {time_t(QDateTime::currentSecsSinceEpoch() + 120), 0}};
    // Moves the log's modification time to 120 seconds ahead, past the check date at 60, so the
    // log counts as changed although no entry was added.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(log.path()).constData(), later, 0), 0);
    delegate->userSwitchedIn();
    // The count is read without running the event loop, so the start must be signalled before
    // userSwitchedIn() returns.
    EXPECT_EQ(started.size(), 2);
}

TEST_F(HelperDelegateTest, AFileOpenedWithTheHelperIsAnnouncedOnceTheSettingsWindowAnswers)
{
    AnnouncementListener listener;
    ASSERT_TRUE(connection.connect(QString(), ComVantorel_FerloCommon::helperObjectPath, Announcements::interface,
                                   Announcements::openFileNotification, &listener,
                                   SLOT(openFile(QString, QVariantMap))));
    // The window gets a connection of its own, so its name belongs to another bus client than the
    // delegate.
    QDBusConnection windowConnection = bus.connect();
    FakeSettingsWindow window;
    int opened = 0;
    // The window starts when asked, as the desktop would start it.
    delegate->setPreferencesOpener(
        [&] {
            // Only the first request registers the window; later ones are counted and change
            // nothing.
            if (opened++ == 0) {
                // The object goes up before the name, so a caller that sees the name appear can
                // reach Activate at once.
                windowConnection.registerObject(ComVantorel_FerloCommon::settingsObjectPath, &window,
                                                QDBusConnection::ExportAllSlots);
                windowConnection.registerService(ComVantorel_FerloCommon::settingsServerName);
            }
        },
        20000);
    const QString rules = work + QStringLiteral("/Mine.ferlorules");

    EXPECT_FALSE(delegate->openFile(QStringLiteral("Mine.ferlorules"))) << "a relative path is refused";
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(delegate->openFile(rules));
    // The window lives in this same process, so the wait also runs the event loop that answers
    // Activate.
    ASSERT_TRUE(waitUntil([&] { return !listener.files.isEmpty(); }));
    EXPECT_EQ(listener.files, QStringList{Announcements::object + QLatin1Char(' ') + rules});
    EXPECT_EQ(window.activations, 1) << "the window is brought forward";

    // A window that runs already is only brought forward.
    ASSERT_TRUE(delegate->openFile(rules + QStringLiteral("2")));
    ASSERT_TRUE(waitUntil([&] { return listener.files.size() == 2; }));
    EXPECT_EQ(window.activations, 2);
}

TEST_F(HelperDelegateTest, NothingIsAnnouncedWhenTheSettingsWindowNeverComesUp)
{
    AnnouncementListener listener;
    ASSERT_TRUE(connection.connect(QString(), ComVantorel_FerloCommon::helperObjectPath, Announcements::interface,
                                   Announcements::openFileNotification, &listener,
                                   SLOT(openFile(QString, QVariantMap))));
    // The opener does nothing and the limit drops from 20000 to 300, so the launcher gives up
    // soon.
    delegate->setPreferencesOpener([] {}, 300);
    ASSERT_TRUE(delegate->openFile(work + QStringLiteral("/Mine.ferlorules")));
    // The launcher is a child of the delegate while it waits, so its disappearance marks the end
    // of the attempt.
    ASSERT_TRUE(waitUntil([&] { return delegate->findChildren<FerloPreferencesLauncher*>().isEmpty(); }));
    // One more round of events delivers an announcement that might still be queued, so the empty
    // list below means none was sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.files.isEmpty());
}

TEST_F(HelperDelegateTest, TheSettingsWindowIsStartedFromItsDesktopEntry)
{
    const QString marker = base + QStringLiteral("/started");
    // The entry's command touches a marker file instead of opening a window, which makes the
    // launch visible on disk.
    ASSERT_TRUE(writeFile(dataHome + QStringLiteral("/applications/com.vantorel.FerloSettings.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Ferlo\nExec=touch " + marker.toUtf8() + "\n"));
    ASSERT_TRUE(FerloPreferencesLauncher::openPreferences());
    // The command runs in a process of its own, so the marker may appear only after
    // openPreferences() has returned.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(marker); }));
}

} // namespace

#include "HelperDelegateTest.moc"
