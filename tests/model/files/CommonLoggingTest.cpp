#include "CommonFixture.h"

#include "pemmet/Logging.h"

#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Common = ComVantorel_FerloCommon;

namespace {

// Sends standard error into a file while it lives, where lines logged before
// file logging is set up go.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        file_.open();
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    QByteArray text()
    {
        restore();
        QFile read(file_.fileName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

class CommonLogging : public CommonFixture {
protected:
    void TearDown() override
    {
        Common::closeLog();
        CommonFixture::TearDown();
    }

    void setLogFile(const QString& path) { ASSERT_TRUE(preferences()->setValue("LogFile", path)); }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(CommonLogging, MakesTheLogFolderAndFileWhenMissing)
{
    const QString log = work + "/not/yet/there/ferlo.log";
    setLogFile(log);
    Common::initializeLogging();
    EXPECT_GE(Common::logDescriptor(), 0);
    PemmetLog("first line");
    EXPECT_TRUE(contents(log).contains("first line\n"));

    // Closing ends file logging; opening again appends to what is there.
    Common::closeLog();
    EXPECT_EQ(Common::logDescriptor(), -1);
    Common::initializeLogging();
    PemmetLog("second line");
    const QByteArray text = contents(log);
    EXPECT_TRUE(text.contains("first line\n") && text.contains("second line\n")) << text.toStdString();
}

TEST_F(CommonLogging, WithoutASettingTheLogIsFerloLogInTheLogFolder)
{
    Common::initializeLogging();
    PemmetLog("into the default log");
    EXPECT_TRUE(contents(base + "/state/Ferlo/Ferlo.log").contains("into the default log"));
}

TEST_F(CommonLogging, FailuresLeaveLoggingOnTheConsole)
{
    ASSERT_TRUE(writeFile(work + "/plain", "a file"));
    const QString longName = QString(300, QLatin1Char('n'));
    struct Case {
        QString logFile;
        QString message;
    } cases[] = {
        {work + "/plain/ferlo.log", "Could not create log directory. File in the way: " + work + "/plain\n"},
        {work + "/plain/below/ferlo.log", "Could not create log directory " + work + "/plain/below: "},
        {work + "/" + longName, "Could not create log file. Sending logs to console.\n"},
    };
    for (const Case& c : cases) {
        setLogFile(c.logFile);
        StandardErrorCapture capture;
        Common::initializeLogging();
        PemmetLog("after the failure");
        const QByteArray text = capture.text();
        EXPECT_TRUE(text.contains(c.message.toUtf8())) << text.toStdString();
        EXPECT_TRUE(text.contains("after the failure")) << text.toStdString();
        EXPECT_EQ(Common::logDescriptor(), -1);
        EXPECT_FALSE(QFileInfo::exists(c.logFile));
    }
}

TEST_F(CommonLogging, AFifoAtTheLogPathIsNotOpened)
{
    const QString log = work + "/fifo.log";
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    setLogFile(log);
    Common::initializeLogging(); // must not wait for a reader
    EXPECT_EQ(Common::logDescriptor(), -1);
}

TEST_F(CommonLogging, LogTagsTurnOnTheirChannels)
{
    const QString log = work + "/tags.log";
    setLogFile(log);
    ASSERT_TRUE(preferences()->setValue("LogTags", platform::Array{"PREDICTION", 7}));
    Common::initializeLogging();
    PemmetLog("PREDICTION", "predicted line");
    PemmetLog("CONNECTION", "connection line");
    const QByteArray text = contents(log);
    EXPECT_TRUE(text.contains("predicted line"));
    EXPECT_FALSE(text.contains("connection line"));
}

TEST_F(CommonLogging, ClosingTwiceLeavesOtherDescriptorsAlone)
{
    setLogFile(work + "/once.log");
    Common::initializeLogging();
    const int logFd = Common::logDescriptor();
    ASSERT_GE(logFd, 0);
    Common::closeLog();
    // The number is free again and may be handed to the next file opened.
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    Common::closeLog();
    EXPECT_NE(::fcntl(other, F_GETFD), -1) << "a second close must not close what now has the number";
    ::close(other);
}

TEST_F(CommonLogging, ReopeningClosesThePreviousLog)
{
    setLogFile(work + "/first.log");
    Common::initializeLogging();
    const int first = Common::logDescriptor();
    ASSERT_GE(first, 0);
    setLogFile(work + "/second.log");
    Common::initializeLogging();
    EXPECT_TRUE(::fcntl(first, F_GETFD) == -1 || Common::logDescriptor() == first) << "the first log leaked";
    PemmetLog("to the second");
    EXPECT_TRUE(contents(work + "/second.log").contains("to the second"));
    EXPECT_FALSE(contents(work + "/first.log").contains("to the second"));
}

} // namespace
