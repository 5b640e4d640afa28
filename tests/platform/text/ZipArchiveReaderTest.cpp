#include "platform/text/ZipArchiveReader.h"
#include "tests/platform/text/fixtures/TextFixtures.h"
#include "tests/support/ProcessLocale.h"

#include <gtest/gtest.h>

using platform::ZipArchiveReader;
using ferlotest::ProcessLocale;
using ferlotest::TextFixtures;

namespace {

// A document another program wrote marks its names outside ASCII as UTF-8;
// they must read the same whatever the user's locale, or a user with LANG=C
// loses those entries (and the text in them).
TEST(ZipArchiveReaderTest, NamesMarkedAsUtf8ReadTheSameInEveryLocale)
{
    const QByteArray accented = "Pictures/caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac.xml";
    QByteArray zip;
    {
        const ProcessLocale utf8("C.UTF-8");
        ASSERT_TRUE(utf8.isSet());
        zip = TextFixtures::zip({{"content.xml", "<a/>"}, {accented, "<b/>"}});
    }
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const ProcessLocale current(locale);
        ASSERT_TRUE(current.isSet());
        const ZipArchiveReader reader(zip, platform::TextLimits{});
        platform::Error error;
        QList<QByteArray> names;
        ASSERT_TRUE(reader.entryNames(&names, &error)) << error.description.toStdString();
        EXPECT_EQ(names, QList<QByteArray>({"content.xml", accented}));

        QList<ZipArchiveReader::Entry> entries;
        ASSERT_TRUE(reader.readEntries([&](const QByteArray& name) { return name == accented; }, &entries, &error))
            << error.description.toStdString();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.front().name, accented);
        EXPECT_EQ(entries.front().data, QByteArray("<b/>"));
    }
}

} // namespace
