/*
 * Runs open, reveal, notify, retarget, move and copy actions on real files and checks what reached
 * the outside: the arguments a started program received, or the calls a fake desktop process
 * recorded. SetUp() starts that process on the private bus, waits until it is ready, then hands
 * the connection to the common class and creates the event logger, so the order of its steps
 * matters. Tests read the recorded calls back with records() over the same bus; the open test
 * reads a named pipe through argumentsOfOpen(). The connection is set through a static call and
 * not per test object, so TearDown() takes it back.
 */
#include "ActionFixture.h"

#include "model/actions/NotifyAction.h"
#include "model/actions/OpenAction.h"
#include "model/actions/RetargetAction.h"
#include "model/actions/RevealAction.h"
#include "model/engine/EventLogger.h"
#include "model/files/AppData.h"
#include "model/files/Common.h"
#include "model/files/ConcreteFolder.h"
#include "model/tokens/AbstractFileSpecifier.h"
#include "model/tokens/LogMessageFormatToken.h"

#include "pemmet/SharedDateFormatter.h"
#include "tests/pemmet/LogCapture.h"

#include "platform/ipc/DBusProxy.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

using Action = ComVantorel_FerloAction;

namespace actiontest {
namespace {

// The actions that reach the desktop, against stand-ins: a private bus with
// the fake file manager and notifier (tests/support/fake_desktop), and
// desktop entries whose programs record their arguments.
class DesktopActionsTest : public ActionFixture {
protected:
    // The steps depend on each other: the bus must run before its address can be passed on, and
    // the fakes must be ready before the logger looks for the notifier. A failed ASSERT here keeps
    // the test body from running, though TearDown() still runs.
    void SetUp() override
    {
        ActionFixture::SetUp();
        ASSERT_TRUE(bus_.isRunning()) << bus_.errorString().toStdString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child process sees the private bus as its session bus, so the fakes never register
        // on the desktop of whoever runs the tests.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        peers_.setProcessEnvironment(environment);
        // Errors of the fake show up in the test's own error output, while its standard output
        // stays readable here for the ready line.
        peers_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ferlotest::PrivateBus::killWithParent(peers_);
        peers_.start(ferlotest::binaryDir() + QStringLiteral("/tests/support/fake_desktop/fake_desktop"), {});
        // The first output must be the ready line. Without this wait an action could call a
        // service that is not on the bus yet and fail for no fault of its own.
        ASSERT_TRUE(peers_.waitForReadyRead(60000) && peers_.readLine().startsWith("ready"));
        connection_ = bus_.connect();
        ComVantorel_FerloCommon::setBusConnection(connection_);
        // Made now, the logger finds the notifier on the bus.
        Action::setEventLogger(std::make_shared<ComVantorel_FerloEventLogger>());
        file_ = fileData(write(QStringLiteral("in/report.pdf"), "pdf"), path(QStringLiteral("in")));
    }

    // Closing the write channel is what makes the fake end. Where a test has ended it already,
    // both calls on peers_ find nothing left to do, and their results are not checked.
    void TearDown() override
    {
        peers_.closeWriteChannel();
        peers_.waitForFinished(60000);
        ActionFixture::TearDown();
        ComVantorel_FerloCommon::setBusConnection(std::nullopt);
    }

    // What the fake at `service` recorded, asked on the connection the actions use.
    QStringList records(const QString& service, const QString& objectPath, const QString& interface) const
    {
        // The call blocks for up to a minute. A failed call is reported and yields an empty list
        // instead of reaching first() on an empty reply, so callers must check the size before
        // they take an element.
        const platform::DBusProxy proxy(service, objectPath, interface, connection_, 60000);
        QVariantList reply;
        platform::Error error;
        EXPECT_TRUE(proxy.call(QStringLiteral("records"), {}, &reply, &error)) << error.toString().toStdString();
        return reply.isEmpty() ? QStringList() : reply.first().toStringList();
    }

    // A desktop entry whose program writes its arguments into a pipe, which
    // argumentsOfOpen() reads.
    std::shared_ptr<ComVantorel_FerloAppData> recordingApplication()
    {
        // Builds the pipe, the script and the desktop entry in that order, because each names the
        // one before it, and opens the reading end before any program can start. Call it once per
        // test, since mkfifo() fails on a name that exists.
        fifo_ = path(QStringLiteral("opened.fifo"));
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo_).constData(), 0600), 0);
        // The script prints each argument on a line of its own, so an argument split at a blank
        // would show up as two lines. arg() fills in only %1; the %s is left for the shell's
        // printf.
        const QString script = write(QStringLiteral("apps/record.sh"),
                                     QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(fifo_).toUtf8());
        // Without the execute permission the entry's program could not be started.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // %1 becomes the script's path, while %f stays in the entry as the field code that the
        // launch replaces by the file's path.
        const QString entry = write(QStringLiteral("apps/recorder.desktop"),
                                    QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 --open %f\n")
                                        .arg(script)
                                        .toUtf8());
        // O_NONBLOCK lets the open return although nobody writes yet; a blocking open would wait
        // for a program that starts only later. The shell's redirection in turn finds a reader and
        // does not hang. O_CLOEXEC keeps the started program from inheriting this end.
        reader_.reset(::open(QFile::encodeName(fifo_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        return ComVantorel_FerloAppData::appDataWithPath(entry);
    }

    // What the started program wrote, once it has closed the pipe (at most a minute).
    QByteArray argumentsOfOpen()
    {
        // Collects until end of file. On Linux, poll() reports no hang-up on a pipe that no writer
        // has opened since the reader did, so a slow start of the program is waited for and not
        // taken for an empty answer.
        QByteArray received;
        for (;;) {
            pollfd ready{reader_.get(), POLLIN, 0};
            // The minute applies to each wait, not to the whole read. On a timeout the marker
            // makes the comparison fail and still shows what had arrived.
            if (::poll(&ready, 1, 60000) <= 0)
                return received + "<no answer>";
            char buffer[512];
            // Data is taken before the hang-up is looked at, so output that arrives together with
            // the closing of the pipe is not lost. Only a read of zero bytes with POLLHUP ends the
            // loop; a failed read goes back to poll().
            const ssize_t count = ::read(reader_.get(), buffer, sizeof buffer);
            if (count > 0)
                received.append(buffer, count);
            else if (count == 0 && (ready.revents & POLLHUP))
                return received;
        }
    }

    // Declared first and therefore destroyed last, after the process and the connection that use
    // the bus.
    ferlotest::PrivateBus bus_;
    QProcess peers_;
    // QDBusConnection has no default constructor, so it is built with a name here and replaced in
    // SetUp().
    QDBusConnection connection_{QString()};
    // The item in/report.pdf that the tests share; the move and copy test makes its own, because
    // each of its cases needs a new one.
    FilePtr file_;
    QString fifo_;
    platform::FileDescriptor reader_;
};

TEST_F(DesktopActionsTest, OpenStartsTheEntrysProgramWithTheFile)
{
    auto open = std::make_shared<ComVantorel_FerloOpenAction>();
    open->setParameter(platform::Value(recordingApplication()));
    EXPECT_TRUE(open->isValid());
    // The signature shows the entry's Name, not the path of the entry or of its program.
    EXPECT_EQ(open->formatParameterForSignature(), QStringLiteral("Recorder"));
    platform::Dictionary runDictionary;
    ASSERT_TRUE(open->executeWithObject(file_, &runDictionary)) << lastErrorMessage(file_).toStdString();
    // The --open comes from the Exec line and the path from its %f, each ended by the newline of
    // the script's printf. Comparing encoded bytes avoids a second conversion of the file name.
    EXPECT_EQ(argumentsOfOpen(), "--open\n" + QFile::encodeName(file_->path()) + "\n");
    // Opening a file sets no flag, so a rule goes on as if nothing had happened to the item.
    EXPECT_TRUE(runDictionary.isEmpty());
}

TEST_F(DesktopActionsTest, OpenWithAnApplicationThatIsGoneFails)
{
    auto open = std::make_shared<ComVantorel_FerloOpenAction>();
    const auto application = recordingApplication();
    open->setParameter(platform::Value(application));
    // The entry goes after the action already holds the application, so both isValid() and the
    // execution must notice the loss at the time they are asked.
    QFile::remove(path(QStringLiteral("apps/recorder.desktop")));
    EXPECT_FALSE(open->isValid());
    EXPECT_FALSE(open->executeWithObject(file_, nullptr));
    EXPECT_TRUE(file_->lastError().has_value());
    // An action that was given no application at all fails in the same way and needs no run
    // dictionary to do so.
    EXPECT_FALSE(std::make_shared<ComVantorel_FerloOpenAction>()->executeWithObject(file_, nullptr));
}

TEST_F(DesktopActionsTest, RevealAsksTheFileManagerToShowTheFile)
{
    auto reveal = std::make_shared<ComVantorel_FerloRevealAction>();
    platform::Dictionary runDictionary;
    ASSERT_TRUE(reveal->executeWithObject(file_, &runDictionary)) << lastErrorMessage(file_).toStdString();
    // The fake records the method's name, a blank and the item's URL. The URL is compared fully
    // percent-encoded, as it travels on the bus.
    EXPECT_EQ(records(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                      QStringLiteral("org.freedesktop.FileManager1")),
              QStringList{QStringLiteral("ShowItems ") + QUrl::fromLocalFile(file_->path()).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(runDictionary.isEmpty());

    // With no file manager on the bus the action fails, saying why.
    peers_.closeWriteChannel();
    // The fake must be gone before the second attempt; while it still held its name on the bus,
    // the reveal could succeed.
    ASSERT_TRUE(peers_.waitForFinished(60000));
    EXPECT_FALSE(reveal->executeWithObject(file_, nullptr));
    EXPECT_TRUE(file_->lastError().has_value());
}

TEST_F(DesktopActionsTest, NotifySendsTheRenderedMessageAndLeavesTheSharedFormatterAlone)
{
    // A format set beforehand shows at the end whether rendering the message changed the formatter
    // that the whole program shares.
    pemmetSharedDateFormatter().setDateFormat(QStringLiteral("yyyy-MM-dd"));
    using LogToken = ComVantorel_FerloLogMessageFormatToken;
    auto notify = std::make_shared<ComVantorel_FerloNotifyAction>();
    // The %@ in the literal text looks like the placeholder of the event formats. It must arrive
    // as typed, so the user's text may not be run through a format again.
    notify->setParameter(platform::Array{LogToken::tokenWithName(QStringLiteral("file")), QStringLiteral(" (100%@) arrived in "),
                                         LogToken::tokenWithName(QStringLiteral("folder"))});
    notify->options().setValue(ComVantorel_FerloNotifyAction::makeStickyOption, true);
    // The sound is given as a path but is recorded as Glass, its file name without folder and
    // extension.
    notify->options().setValue(ComVantorel_FerloNotifyAction::soundNameOption, QStringLiteral("/usr/share/sounds/Glass.aiff"));
    EXPECT_TRUE(notify->usesPatterns());
    ASSERT_TRUE(notify->executeWithObject(file_, nullptr));
    // The fields are kind, title, text, target, stickiness and sound. The folder token renders the
    // whole path here. The arg() with two arguments fills both places in one pass, so a percent
    // sign in the first path cannot be taken for a place.
    EXPECT_EQ(records(ComVantorel_FerloCommon::notifierServerName, ComVantorel_FerloCommon::notifierObjectPath,
                      ComVantorel_FerloCommon::notifierInterfaceName),
              QStringList{QStringLiteral("Custom Message|Ferlo Alert|report.pdf (100%@) arrived in %1|%2|sticky|Glass")
                              .arg(path(QStringLiteral("in")), file_->path())});
    EXPECT_EQ(pemmetSharedDateFormatter().dateFormat(), QStringLiteral("yyyy-MM-dd"));
}

// An action's file event reaches the notifier with the file as its target.
TEST_F(DesktopActionsTest, AFileEventIsNotifiedWithTheFileAsItsTarget)
{
    // The placeholders are filled in order, and both kinds of argument shrink to a name: the path
    // string in/old.pdf to old.pdf, the file data to report.pdf. The old path need not exist on
    // disk. The last argument is the event's target.
    Action::reportFileEvent("File renamed", "%@ renamed to %@.",
                            platform::Array{path(QStringLiteral("in/old.pdf")), platform::Value(file_)}, file_);
    const QStringList posted = records(ComVantorel_FerloCommon::notifierServerName,
                                       ComVantorel_FerloCommon::notifierObjectPath,
                                       ComVantorel_FerloCommon::notifierInterfaceName);
    // Exactly one notification must come from one event; the ASSERT also guards the calls of
    // first() below.
    ASSERT_EQ(posted.size(), 1);
    // Only the start is compared, up to the target's path; the fields after it are left open.
    EXPECT_TRUE(posted.first().startsWith(QStringLiteral("File Event|File renamed|old.pdf renamed to report.pdf.|")
                                          + file_->path()))
        << posted.first().toStdString();
}

TEST_F(DesktopActionsTest, RetargetFollowsAnExistingItemAndRefusesMissingOrUnnamedOnes)
{
    write(QStringLiteral("in/other.txt"), "o");
    const auto folder = ComVantorel_FerloFolder::folderWithPath(path(QStringLiteral("in")));
    // The item to point at is given as a folder plus name tokens, so every name below is looked up
    // inside the folder in.
    const auto retargetTo = [&folder](const platform::Array& tokens) {
        auto action = std::make_shared<ComVantorel_FerloRetargetAction>();
        action->setParameter(platform::Value(std::make_shared<ComVantorel_FerloAbstractFileSpecifier>(folder, tokens)));
        return action;
    };
    // The names .. and . lead to folders that do exist, so a bare check for existence would accept
    // them. They and the empty name must get the same refusal as a missing file.
    for (const char* name : {"missing.txt", "", "..", "."}) {
        SCOPED_TRACE(name);
        platform::Dictionary runDictionary;
        EXPECT_FALSE(retargetTo({QString::fromUtf8(name)})->executeWithObject(file_, &runDictionary));
        EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
        EXPECT_TRUE(lastErrorMessage(file_).contains(QLatin1String("as it does not exist")));
        // A refusal leaves the file data where it was. The rounds share file_, so a change here
        // would also spoil the next name.
        EXPECT_EQ(file_->path(), path(QStringLiteral("in/report.pdf")));
    }

    const auto action = retargetTo({QStringLiteral("other.txt")});
    EXPECT_TRUE(action->isValid());
    // The signature is the folder's path followed by the name tokens in parentheses.
    EXPECT_EQ(action->formatParameterForSignature(), path(QStringLiteral("in")) + QStringLiteral(" (other.txt)"));
    platform::Dictionary runDictionary;
    ASSERT_TRUE(action->executeWithObject(file_, &runDictionary));
    EXPECT_EQ(file_->path(), path(QStringLiteral("in/other.txt")));
    // What was read for report.pdf must not be taken for other.txt, so the file data holds no
    // attributes after the change.
    EXPECT_FALSE(file_->ferloAttributes().has_value());
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::trackOutputFileKey));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
}

// The event of a move or copy names the destination folder: by its path in
// the log, by its name (the one the user gave it, if any) in the notification.
TEST_F(DesktopActionsTest, MovesAndCopiesAreLoggedAndNotifiedWithTheDestinationsPathAndName)
{
    struct Case {
        const char* name;
        const char* kind;
        const char* shownName; // the folder's own name for it, or ""
        int structure;         // the folder structure option
        const char* line;      // the log line's text after "[File Event] "; {in} and {out} are paths
        const char* note;      // the notification's text
    };
    // In MoveBelowTheFolder the structure option puts the item into a subfolder of out, yet the
    // event still names the folder that was chosen. The two cases with a display name show that it
    // changes the notification and leaves the log line alone.
    const QList<Case> cases{
        {"Move", "move", "", 0, "File moved: report.pdf moved from folder {in} to folder {out}.",
         "report.pdf moved from folder in to folder out."},
        {"MoveToANamedFolder", "move", "Invoices", 0, "File moved: report.pdf moved from folder {in} to folder {out}.",
         "report.pdf moved from folder in to folder Invoices."},
        {"MoveBelowTheFolder", "move", "", 1, "File moved: report.pdf moved from folder {in} to folder {out}.",
         "report.pdf moved from folder in to folder out."},
        {"Copy", "copy", "Invoices", 0, "File copied: report.pdf copied from folder {in} to folder {out}.",
         "report.pdf copied from folder in to folder Invoices."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An item left by the case before would make the action choose another name, such as
        // report 2.pdf, and the expected lines would no longer fit.
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        // Written anew in each round, since a move has taken the previous one away.
        const FilePtr file = fileData(write(QStringLiteral("in/report.pdf"), "pdf"), path(QStringLiteral("in")));
        const auto folder = std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(
            ComVantorel_FerloFolder::folderWithPath(path(QStringLiteral("out"))));
        ASSERT_TRUE(folder);
        folder->setDisplayName(QString::fromUtf8(c.shownName));
        const std::shared_ptr<Action> action = transferInto(c.kind, folder);
        action->options().setValue(Action::keepFolderStructureKey, c.structure);
        // Started just before the action, so the text holds nothing from the setting up or from
        // earlier cases.
        const PemmetLogCapture log;
        ASSERT_TRUE(action->executeWithObject(file, nullptr));

        const QString line = QStringLiteral("[File Event] ")
                             + QString::fromUtf8(c.line)
                                   .replace(QStringLiteral("{in}"), path(QStringLiteral("in")))
                                   .replace(QStringLiteral("{out}"), path(QStringLiteral("out")));
        EXPECT_TRUE(log.text().contains(line)) << log.text().toStdString();
        // One fake serves all cases and its record keeps growing, so only the last entry belongs
        // to this case.
        const QStringList notes = records(ComVantorel_FerloCommon::notifierServerName,
                                          ComVantorel_FerloCommon::notifierObjectPath,
                                          ComVantorel_FerloCommon::notifierInterfaceName);
        ASSERT_FALSE(notes.isEmpty());
        // Counted from zero, field 2 is the text, after the kind and the title.
        EXPECT_EQ(notes.last().section(QLatin1Char('|'), 2, 2), QString::fromUtf8(c.note)) << notes.last().toStdString();
    }
}

} // namespace
} // namespace actiontest
