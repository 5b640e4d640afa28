// The event logger's message language and its throttling of repeated errors.

#include "model/engine/EventLogger.h"

#include "model/engine/FileDB.h"
#include "model/files/FileData.h"
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

using Logger = ComVantorel_FerloEventLogger;
using platform::Value;

namespace {

TEST(EventLoggerTest, FormatsRenderFilesAsPathsInTheLogAndNamesInNotifications)
{
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(QStringLiteral("/home/u/Downloads/a.pdf"));
    const platform::Array objects{Value(file), Value(QStringLiteral("/home/u/Documents"))};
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

TEST(EventLoggerTest, RepeatedErrorsAboutAFileAreOnlyLoggedWhileThrottled)
{
    platform::ManualClock clock(platform::Date(1000.0));
    platform::ScopedClock scoped(clock);
    Logger logger;
    const auto file = ComVantorel_FerloFileData::fileDataWithPath(QStringLiteral("/tmp/a.txt"));
    platform::Dictionary record;
    file->setFerloAttributes(record);
    const platform::Array objects{Value(file)};
    EXPECT_TRUE(logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("Failed on %@"), file, objects));
    EXPECT_EQ(logger.lastDestinationMask(), Logger::allDestinations);
    EXPECT_EQ(record.value(ComVantorel_FerloFileDB::Keys::lastErrorMessage).toString(), QStringLiteral("Failed on a.txt"));
    EXPECT_FALSE(record.contains(ComVantorel_FerloFileDB::Keys::lastExecutionErrorTime))
        << "an error notice never marks the actions as failed";

    clock.advance(10);
    logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("Failed on %@"), file, objects);
    EXPECT_EQ(logger.lastDestinationMask(), Logger::allButNotification);
    logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("Other failure on %@"), file, objects);
    EXPECT_EQ(logger.lastDestinationMask(), Logger::allDestinations);
    logger.setThrottlesErrors(false);
    logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("Other failure on %@"), file, objects);
    EXPECT_EQ(logger.lastDestinationMask(), Logger::allDestinations);
    EXPECT_FALSE(logger.logFileErrorEventWithTitle(QStringLiteral("Error"), QStringLiteral("x"), nullptr, {}));
}

} // namespace
