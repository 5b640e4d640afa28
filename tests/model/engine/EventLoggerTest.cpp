// The event logger's message language and its throttling of repeated errors.

#include "model/engine/EventLogger.h"

#include "model/engine/FileDB.h"
#include "model/files/FileData.h"
#include "platform/core/Clock.h"
#include "tests/pemmet/LogCapture.h"

#include <gtest/gtest.h>

using Logger = ComVantorel_FerloEventLogger;
using platform::Value;

namespace {

TEST(EventLoggerTest, FormatsRenderFilesAsPathsInTheLogAndNamesInNotifications)
{
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(QStringLiteral("/home/u/Downloads/a.pdf"));
    // One file object and one plain path string: with verbose off both shrink to their last
    // component, a.pdf and Documents.
    const platform::Array objects{Value(file), Value(QStringLiteral("/home/u/Documents"))};
    // Positions count from 1, so %2$@ is the folder. A placeholder with no object behind it
    // renders as nothing: the third %@ leaves only the space before it, and %9$@ vanishes. Other
    // sequences, such as %5d or a closing %, are copied as they stand.
    const struct {
        const char* format;
        bool verbose;
        const char* rendered;
    } cases[] = {
        {"Moved %@ to %@", true, "Moved /home/u/Downloads/a.pdf to /home/u/Documents"},
        {"Moved %@ to %@", false, "Moved a.pdf to Documents"},
        {"%2$@ then %1$@", false, "Documents then a.pdf"},
        {"%@ %@ %@", false, "a.pdf Documents "},
        {"%5d and 100%", false, "%5d and 100%"},
        {"%9$@!", false, "!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Logger::_formatString(QString::fromUtf8(c.format), objects, c.verbose), QString::fromUtf8(c.rendered))
            << c.format;
}

// The log line is "[<type>] <title>: <text>", the text rendered with the
// log's (full path) spelling, or the format as it stands without objects.
TEST(EventLoggerTest, EventsAreLoggedAsTypeTitleAndRenderedText)
{
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(QStringLiteral("/home/u/Downloads/r\u00e9sum\u00e9.pdf"));
    // An empty array leaves %@ in the text, whereas an array that is merely too short renders the
    // missing objects as nothing: compare "No objects" with "Ascii". In "Percent" the positions 0
    // and 12 are both out of range and disappear, while %% stays doubled and the last % is kept.
    const struct {
        const QString& type;
        const char* title;
        const char* format;
        platform::Array objects;
        const char* line;
    } cases[] = {
        {Logger::fileEvent, "File renamed", "%@ renamed to %@.",
         platform::Array{Value(QStringLiteral("/home/u/a.pdf")), Value(file)},
         "[File Event] File renamed: /home/u/a.pdf renamed to /home/u/Downloads/r\u00e9sum\u00e9.pdf."},
        {Logger::errorEvent, "Move failed", "Could not move %@ (100%).", platform::Array{Value(file)},
         "[Error] Move failed: Could not move /home/u/Downloads/r\u00e9sum\u00e9.pdf (100%)."},
        {Logger::trashEvent, "Trashed", "%2$@ from %1$@", platform::Array{Value(QStringLiteral("/a")), Value(QStringLiteral("b"))},
         "[Trash Event] Trashed: b from /a"},
        {Logger::fileEvent, "No objects", "%@ stays as it is", platform::Array(), "[File Event] No objects: %@ stays as it is"},
        {Logger::fileEvent, "Percent", "%5d of %@ at 100%%, %0$@%12$@%", platform::Array{Value(QStringLiteral("/x"))},
         "[File Event] Percent: %5d of /x at 100%%, %"},
        {Logger::fileEvent, "Many", "%@%@%@%@%@%@ end", platform::Array{Value(file), Value(file), Value(file), Value(file),
                                                                         Value(QStringLiteral("/5")), Value(file)},
         "[File Event] Many: /home/u/Downloads/r\u00e9sum\u00e9.pdf/home/u/Downloads/r\u00e9sum\u00e9.pdf"
         "/home/u/Downloads/r\u00e9sum\u00e9.pdf/home/u/Downloads/r\u00e9sum\u00e9.pdf/5"
         "/home/u/Downloads/r\u00e9sum\u00e9.pdf end"},
        {Logger::fileEvent, "Ascii", "%@, %@ and %@", platform::Array{Value(QStringLiteral("/a")), Value(QStringLiteral("/b"))},
         "[File Event] Ascii: /a, /b and "},
        {Logger::fileEvent, "", "", platform::Array{Value(file)}, "[File Event] : "},
    };
    for (const auto& c : cases) {
        // A new capture and logger for each row, so the text holds this event alone and nothing
        // kept from an earlier row can shape it.
        PemmetLogCapture capture;
        Logger logger;
        logger.logEvent(c.type, QString::fromUtf8(c.title), QString::fromUtf8(c.format), c.objects, Value(file));
        const QString text = capture.text();
        // The start of the line, up to "] ", is left uncompared. Matching the end would also pass
        // with extra lines ahead of it, which the newline count then rules out.
        EXPECT_TRUE(text.endsWith(QStringLiteral("] ") + QString::fromUtf8(c.line) + QLatin1Char('\n')))
            << qPrintable(text);
        EXPECT_EQ(text.count(QLatin1Char('\n')), 1) << qPrintable(text);
    }
}

// One logger's lines, as its events repeat and change their kind and title,
// read as the general rendering of each event makes it on its own.
TEST(EventLoggerTest, EachLineReadsAsItsOwnEventWhileKindsAndTitlesRepeatAndChange)
{
    // The name holds a % followed by a digit, which must not be taken for a placeholder once
    // inserted, along with accented letters and a character that takes two UTF-16 units.
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(QStringLiteral("/home/u/In/50%2 r\u00e9sum\u00e9 \U0001F600.pdf"));
    const platform::Array renamed{Value(QStringLiteral("/home/u/In/a\nb.pdf")), Value(file)};
    // Rows are initialised in order and copy the title. The first row to use this string therefore
    // keeps "File renamed"; the replace in the row after it then edits the string to "Item
    // renamed", a title of the same length that differs only in its text.
    QString editedTitle = QStringLiteral("File renamed");
    const struct {
        const QString& type;
        QString title;
        const char* format;
        platform::Array objects;
    } events[] = {
        {Logger::fileEvent, QStringLiteral("File renamed"), "%@ renamed to %@.", renamed},
        {Logger::fileEvent, QStringLiteral("File renamed"), "%@ renamed to %@.", renamed},
        {Logger::errorEvent, QStringLiteral("File renamed"), "Could not rename %@.", platform::Array{Value(file)}},
        {Logger::errorEvent, QStringLiteral("File moved"), "%@ moved to %@.", renamed},
        {Logger::fileEvent, QStringLiteral("File moved"), "%@ moved to %@.", renamed},
        {Logger::fileEvent, editedTitle, "%@ renamed to %@.", renamed},
        {Logger::fileEvent, editedTitle.replace(0, 4, QStringLiteral("Item")), "%@ renamed to %@.", renamed},
        {Logger::fileEvent, QString(), "%@", platform::Array{Value(file)}},
        {Logger::trashEvent, QString(300, QLatin1Char('t')), "%@", platform::Array{Value(file)}},
        {Logger::fileEvent, QStringLiteral("File renamed"), "%@ renamed to %@.", renamed},
    };
    PemmetLogCapture capture;
    Logger logger;
    QString expected;
    for (const auto& e : events) {
        logger.logEvent(e.type, e.title, QString::fromUtf8(e.format), e.objects, Value(file));
        QString line = QLatin1Char('[') + e.type + QStringLiteral("] ") + e.title + QStringLiteral(": ")
            + Logger::_formatString(QString::fromUtf8(e.format), e.objects, true);
        // A newline inside an event is written with a tab after it, so the path with a newline in
        // it continues on a line that starts with a tab and "b.pdf".
        expected += line.replace(QLatin1Char('\n'), QStringLiteral("\n\t")) + QLatin1Char('\n');
    }
    QString written;
    // Lines starting with a tab continue the event above and are kept whole. The others lose
    // everything up to the first "] ", which closes the prefix ahead of the type, so the brackets
    // round the type survive.
    for (const QString& line : capture.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        written += (line.startsWith(QLatin1Char('\t')) ? line : line.mid(line.indexOf(QStringLiteral("] ")) + 2))
            + QLatin1Char('\n');
    EXPECT_EQ(written, expected);
}

TEST(EventLoggerTest, RepeatedErrorsAboutAFileAreOnlyLoggedWhileThrottled)
{
    // Time is moved by hand, so the repeat below comes exactly 10 seconds after the first error.
    platform::ManualClock clock(platform::Date(1000.0));
    platform::ScopedClock scoped(clock);
    Logger logger;
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(QStringLiteral("/tmp/a.txt"));
    // The file's attributes and this dictionary share their contents, so what the logger stores on
    // the file can be read back through `record`.
    platform::Dictionary record;
    file->setFerloAttributes(record);
    const platform::Array objects{Value(file)};
    EXPECT_TRUE(logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("Failed on %@"), file, objects));
    EXPECT_EQ(logger.lastDestinationMask(), Logger::allDestinations);
    EXPECT_EQ(record.value(ComVantorel_FerloFileDB::Keys::lastErrorMessage).toString(), QStringLiteral("Failed on a.txt"));
    EXPECT_FALSE(record.contains(ComVantorel_FerloFileDB::Keys::lastExecutionErrorTime))
        << "an error notice never marks the actions as failed";

    // Same file, same message, 10 seconds later: only the notification is withheld. The mask
    // describes the latest event, so each check has to follow its own call.
    clock.advance(10);
    logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("Failed on %@"), file, objects);
    EXPECT_EQ(logger.lastDestinationMask(), Logger::allButNotification);
    // A different message about the same file is not a repeat and goes to all destinations, though
    // no time has passed.
    logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("Other failure on %@"), file, objects);
    EXPECT_EQ(logger.lastDestinationMask(), Logger::allDestinations);
    // With throttling off, an exact repeat at the same instant still goes everywhere.
    logger.setThrottlesErrors(false);
    logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("Other failure on %@"), file, objects);
    EXPECT_EQ(logger.lastDestinationMask(), Logger::allDestinations);
    EXPECT_FALSE(logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("x"), nullptr, {}));
}

} // namespace
