#include "pemmet/Logging.h"

#include "platform/core/Clock.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <ctime>

#include <map>
#include <vector>

namespace {

const QRegularExpression linePattern(
    QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ([^\[ ]+)\[(\d+)\] (.*)$)"));

// The texts of the log lines in `bytes`, without their prefixes; a line that
// does not have the prefix fails the test.
QStringList logTexts(const QByteArray& bytes)
{
    QStringList texts;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = linePattern.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        if (m.hasMatch())
            texts << m.captured(3);
    }
    return texts;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        logPath = dir.filePath(QStringLiteral("test.log"));
        fd = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        PemmetInitializeLogging(fd);
    }
    void TearDown() override
    {
        PemmetTerminateLogging();
        pemmetSetDebugOn(false);
        ::close(fd);
    }
    QStringList texts() const { return logTexts(readAll(logPath)); }

    QTemporaryDir dir;
    QString logPath;
    int fd = -1;
};

// Captures what is written to standard error while it lives.
class StderrCapture {
public:
    StderrCapture() : path_(dir_.filePath(QStringLiteral("stderr")))
    {
        saved_ = ::dup(STDERR_FILENO);
        const int f = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ::dup2(f, STDERR_FILENO);
        ::close(f);
    }
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        restore();
        return readAll(path_);
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }
    QTemporaryDir dir_;
    QString path_;
    int saved_ = -1;
};

} // namespace

TEST_F(LoggingTest, TagsAndDebugFlagGateLines)
{
    PemmetAddLoggingForTag(QStringLiteral("CONNECTION"));
    struct Case { bool debug; const char* tag; const char* text; bool written; };
    const Case cases[] = {
        {false, "", "plain", true},
        {false, "", "DEBUG: hidden while debug is off", false},
        {false, "CONNECTION", "tag on", true},
        {false, "PREDICTION", "tag off", false},
        {false, "CONNECTION", "DEBUG: tag on, debug off", false},
        {true, "", "DEBUG: shown in debug mode", true},
        {true, "PREDICTION", "DEBUG: tag off, debug on", false},
        {true, "CONNECTION", "DEBUG: tag on, debug on", true},
        {true, "", "DEBUG:no blank after the colon is no debug line", true},
    };
    QStringList expected;
    for (const Case& c : cases) {
        pemmetSetDebugOn(c.debug);
        PemmetLog(QString::fromUtf8(c.tag), QString::fromUtf8(c.text));
        if (c.written)
            expected << QString::fromUtf8(c.text);
    }
    EXPECT_EQ(texts(), expected);
}

TEST_F(LoggingTest, LineCarriesProgramAndPidAndEndsOnce)
{
    PemmetLog(QStringLiteral("first"));
    PemmetLog(QStringLiteral("second\n"));
    PemmetLog(QString(), QStringLiteral("third"));
    const QByteArray bytes = readAll(logPath);
    EXPECT_EQ(bytes.count('\n'), 3);
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpressionMatch m = linePattern.match(lines.at(0));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), QString::fromLocal8Bit(program_invocation_short_name));
    EXPECT_EQ(m.captured(2).toLongLong(), static_cast<long long>(getpid()));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

TEST_F(LoggingTest, LineBreaksInsideTheTextNeverStartALineOfTheirOwn)
{
    PemmetLog(QStringLiteral("Moved two\n2026-01-01 00:00:00.000 ferlo[1] forged\r.pdf\n"));
    const QList<QByteArray> lines = readAll(logPath).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(linePattern.match(QString::fromUtf8(lines.at(0))).hasMatch());
    EXPECT_EQ(lines.at(1), QByteArray("\t2026-01-01 00:00:00.000 ferlo[1] forged\\r.pdf"));
    EXPECT_TRUE(lines.at(2).isEmpty());
}

// A line's text is the UTF-8 of what was logged, less one final line break,
// with its inner breaks begun anew and its returns shown: the same bytes
// whether the text is ASCII (narrowed as it is copied) or not.
TEST_F(LoggingTest, TextIsWrittenAsItsUtf8WithBreaksEscapedWhateverItHolds)
{
    const auto expectedBytes = [](const QString& text) {
        QByteArray bytes = text.toUtf8();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        bytes.replace('\r', "\\r");
        bytes.replace('\n', "\n\t");
        return bytes + '\n';
    };
    const QString long16 = QStringLiteral("0123456789abcdef");
    const QString texts[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("[File Event] File renamed: /home/u/a.txt renamed to /home/u/2026-01-01 a.txt."),
        long16 + QStringLiteral("\u00e9") + long16,
        long16.left(15) + QStringLiteral("\u00e9") + long16,
        QStringLiteral("\u00e9 first, then ") + long16 + long16,
        long16 + long16 + QStringLiteral("-\u65e5\u672c"),
        QStringLiteral("pair ") + QChar(0xd83d) + QChar(0xde00) + QStringLiteral(" and a lone ") + QChar(0xd800),
        long16 + QStringLiteral("\r") + long16 + QStringLiteral("\n\u00e9\n"),
        QStringLiteral("two breaks at the end\n\n"),
        QStringLiteral("\n"),
        QString(3000, QLatin1Char('x')) + QStringLiteral("\u00e9"),
        QStringLiteral("after a long line"),
    };
    for (const QString& text : texts)
        PemmetLog(text);
    const QByteArray written = readAll(logPath);
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} $)"));
    qsizetype at = 0;
    for (const QString& text : texts) {
        const QByteArray expected = expectedBytes(text);
        ASSERT_TRUE(stamp.match(QString::fromLatin1(written.mid(at, 24))).hasMatch()) << written.mid(at).constData();
        const qsizetype textStart = written.indexOf("] ", at + 24) + 2;
        ASSERT_GT(textStart, at + 24);
        EXPECT_EQ(written.mid(textStart, expected.size()), expected) << qPrintable(text.left(40));
        at = textStart + expected.size();
    }
    EXPECT_EQ(at, written.size());
}

// A line logged as parts is the line of their joined text, byte for byte,
// through the same debug gate: ASCII parts are spelled one by one, and
// anything else (a surrogate pair cut between two parts too) as a whole.
TEST_F(LoggingTest, PartsAreLoggedAsTheLineOfTheirJoinedText)
{
    const QString high(QChar(0xd83d));
    const QString low(QChar(0xde00));
    const struct {
        bool debug;
        std::vector<QString> parts;
    } cases[] = {
        {false, {QStringLiteral("[File Event] "), QStringLiteral("File renamed"), QStringLiteral(": /a renamed to /b.")}},
        {false, {QStringLiteral("r\u00e9sum\u00e9"), QStringLiteral(" and ascii")}},
        {false, {QStringLiteral("ascii, then "), QStringLiteral("\u65e5\u672c")}},
        {false, {QStringLiteral("a pair cut "), high, low, QStringLiteral(" in two")}},
        {false, {QStringLiteral("line\nbreak and\rreturn"), QStringLiteral("\n")}},
        {false, {}},
        {false, {QStringLiteral("DEB"), QStringLiteral("UG: hidden while debug is off")}},
        {true, {QStringLiteral("DEB"), QStringLiteral("UG: shown in debug mode")}},
    };
    QByteArray expected;
    for (const auto& c : cases) {
        pemmetSetDebugOn(c.debug);
        QString joined;
        std::vector<QStringView> views;
        for (const QString& part : c.parts) {
            joined += part;
            views.emplace_back(part);
        }
        PemmetLog(joined);
        PemmetLogParts(views);
    }
    // Each line written twice, the prefixes aside.
    QList<QByteArray> texts;
    for (const QByteArray& line : readAll(logPath).split('\n')) {
        if (line.startsWith('\t') && !texts.isEmpty())
            texts.back() += '\n' + line;
        else if (!line.isEmpty())
            texts.append(line.mid(line.indexOf("] ") + 2));
    }
    ASSERT_EQ(texts.size() % 2, 0);
    EXPECT_EQ(texts.size(), 2 * (std::size(cases) - 1));
    for (qsizetype i = 0; i + 1 < texts.size(); i += 2)
        EXPECT_EQ(texts.at(i + 1), texts.at(i)) << i / 2;
}

TEST_F(LoggingTest, WithoutLogFileLinesGoToStandardError)
{
    PemmetTerminateLogging();
    {
        StderrCapture capture;
        PemmetLog(QStringLiteral("to the console"));
        PemmetInitializeLogging(-1); // a log file that could not be opened
        PemmetLog(QStringLiteral("still the console"));
        EXPECT_EQ(logTexts(capture.text()),
                  (QStringList{QStringLiteral("to the console"), QStringLiteral("still the console")}));
    }
    EXPECT_TRUE(readAll(logPath).isEmpty());
}

TEST_F(LoggingTest, TerminateTurnsTagsOffAndLeavesTheDescriptor)
{
    PemmetAddLoggingForTag(QStringLiteral("CONNECTION"));
    PemmetLog(QStringLiteral("CONNECTION"), QStringLiteral("before"));
    PemmetTerminateLogging();
    {
        StderrCapture capture;
        PemmetLog(QStringLiteral("after terminate"));
        EXPECT_EQ(logTexts(capture.text()), QStringList{QStringLiteral("after terminate")});
    }
    PemmetInitializeLogging(fd);
    PemmetLog(QStringLiteral("CONNECTION"), QStringLiteral("tag was cleared"));
    PemmetLog(QStringLiteral("again"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("before"), QStringLiteral("again")}));
}

TEST_F(LoggingTest, TimingsNestAndLogOnlyInDebugMode)
{
    platform::ManualClock clock(platform::Date(1000.0));
    platform::ScopedClock scoped(clock);
    const PemmetTiming outer = PemmetStartTiming();
    clock.advance(1.0);
    const PemmetTiming inner = PemmetStartTiming();
    clock.advance(0.25);
    EXPECT_DOUBLE_EQ(PemmetDLogTiming(inner, QStringLiteral("Sweep time:")), 0.25);
    pemmetSetDebugOn(true);
    EXPECT_DOUBLE_EQ(PemmetDLogTiming(inner, QStringLiteral("Sweep time:")), 0.25);
    EXPECT_DOUBLE_EQ(PemmetStopTiming(outer), 1.25);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("DEBUG: Sweep time: 0.250000 seconds")});
}

TEST_F(LoggingTest, PrefixShowsTheLocalSecondAndItsMilliseconds)
{
    struct Case { double unixTime; const char* millis; };
    const Case cases[] = {
        {1000.0, "000"}, {1000.5, "500"}, {1000.125, "125"}, {1000.0625, "062"},
        {1001.0, "000"}, {-0.75, "250"}, {1700000000.25, "250"},
    };
    platform::ManualClock clock(platform::Date::fromUnixTime(0.0));
    platform::ScopedClock scoped(clock);
    QStringList expected;
    for (const Case& c : cases) {
        clock.setNow(platform::Date::fromUnixTime(c.unixTime));
        PemmetLog(QStringLiteral("at %1").arg(c.unixTime));
        const std::time_t second = static_cast<std::time_t>(std::floor(c.unixTime));
        struct tm local {};
        ASSERT_TRUE(::localtime_r(&second, &local));
        char day[32];
        std::strftime(day, sizeof day, "%Y-%m-%d %H:%M:%S", &local);
        expected << QStringLiteral("%1.%2 %3[%4] at %5")
                        .arg(QString::fromLatin1(day), QString::fromLatin1(c.millis),
                             QString::fromLocal8Bit(program_invocation_short_name))
                        .arg(getpid())
                        .arg(c.unixTime);
    }
    EXPECT_EQ(QString::fromUtf8(readAll(logPath)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

TEST_F(LoggingTest, ChildAfterForkSignsWithItsOwnPid)
{
    PemmetLog(QStringLiteral("parent"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PemmetLog(QStringLiteral("child"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    PemmetLog(QStringLiteral("parent again"));
    QMap<QString, long long> pidOfText;
    for (const QString& line : QString::fromUtf8(readAll(logPath)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = linePattern.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        pidOfText.insert(m.captured(3), m.captured(2).toLongLong());
    }
    EXPECT_EQ(pidOfText.value(QStringLiteral("parent")), static_cast<long long>(getpid()));
    EXPECT_EQ(pidOfText.value(QStringLiteral("child")), static_cast<long long>(child));
    EXPECT_EQ(pidOfText.value(QStringLiteral("parent again")), static_cast<long long>(getpid()));
}

TEST_F(LoggingTest, LoadAddressesNameTheImages)
{
    PemmetLogLoadAddress(QStringLiteral("main"));
    PemmetLogLoadAddressForSymbol(QStringLiteral("Qt"), reinterpret_cast<const void*>(&qVersion));
    PemmetLogLoadAddressForSymbol(QStringLiteral("none"), nullptr);
    const QStringList lines = texts();
    ASSERT_EQ(lines.size(), 3);
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Load address of main: 0x"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QLatin1Char('(') + self + QLatin1Char(')'))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("libQt6Core"))) << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), QStringLiteral("Load address of none: unknown"));
}

TEST(PemmetFormatDate, ShowsLocalTimeWithOffsetAndNever)
{
    EXPECT_EQ(PemmetFormatDate(platform::Date::never()), QStringLiteral("never"));
    const QString text = PemmetFormatDate(platform::Date(86400.5));
    const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}$)"));
    ASSERT_TRUE(form.match(text).hasMatch()) << text.toStdString();
    // Whole seconds: a fraction does not change the text.
    EXPECT_EQ(PemmetFormatDate(platform::Date(86400.0)), text);
    EXPECT_NE(PemmetFormatDate(platform::Date(86401.0)), text);
}

TEST(PemmetLogProcesses, LinesOfTwoWritersStayWhole)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("shared.log"));
    QFile(logPath).open(QIODevice::WriteOnly);
    const QString writer = ferlotest::binaryDir() + QStringLiteral("/tests/pemmet/helpers/pemmet_log_writer");
    const int lines = 400;
    const int payload = 6000; // beyond one page, so a split write would show
    QProcess a, b;
    a.start(writer, {logPath, QStringLiteral("A"), QString::number(lines), QString::number(payload)});
    b.start(writer, {logPath, QStringLiteral("B"), QString::number(lines), QString::number(payload)});
    ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode(), 0);
    ASSERT_EQ(b.exitCode(), 0);

    const QRegularExpression text(QStringLiteral(R"(^([AB]) line (\d+) ([AB]+)$)"));
    std::map<QString, int> nextLine{{QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}};
    for (const QString& t : logTexts(readAll(logPath))) {
        const QRegularExpressionMatch m = text.match(t);
        ASSERT_TRUE(m.hasMatch()) << t.left(80).toStdString();
        const QString who = m.captured(1);
        EXPECT_EQ(m.captured(3), QString(payload, who.at(0)));
        EXPECT_EQ(m.captured(2).toInt(), nextLine[who]++); // in order, none lost
    }
    EXPECT_EQ(nextLine[QStringLiteral("A")], lines);
    EXPECT_EQ(nextLine[QStringLiteral("B")], lines);
}
