/*
 * Feeds the system profile controller made-up machine files and checks the rows it makes, the
 * identifier it shares with the update check and the sheet the info tab opens for it. A Sources
 * value carries the OS version, the machine name and the paths to read, and systemProfileArray()
 * turns these into one map per row. Files and preferences have to be in place before that first
 * call, because a controller keeps the rows it has made. The last test goes through the pane's
 * button instead and follows the controller until it is dropped.
 */
#include "tests/pane/shell/PaneFixture.h"

#include "pane/shell/InfoTab.h"
#include "pane/shell/SystemProfileController.h"
#include "helper/upkeep/FerloUpdateChecker.h"

#include <QFile>

namespace panetest {
namespace {

using Pref = ComVantorel_FerloPref;
using Profile = ComVantorel_FerloSystemProfileController;

// Checks look rows up by key, not by index, because some rows depend on the running machine:
// "lang" may be missing, which would shift what follows it.
class SystemProfileTest : public PaneFixture {
protected:
    // Gives back the full name, ready to go into a Sources path. WriteOnly truncates, so a second
    // call with the same name replaces the contents. The local QFile closes on return, which
    // flushes the bytes before a controller reads them.
    QString writeFile(const QString& name, const QByteArray& contents) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }

    // Sources of a made-up machine whose files all exist.
    Profile::Sources fullSources() const
    {
        Profile::Sources sources;
        sources.osVersion = QStringLiteral("12");
        sources.machine = QStringLiteral("x86_64");
        // The momentary clock of 1397.412 MHz differs from the cpufreq value below on purpose: the
        // frequency row then tells which of the two was used.
        sources.cpuinfoPath = writeFile(QStringLiteral("cpuinfo"),
                                        "processor\t: 0\nvendor_id\t: AuthenticAMD\n"
                                        "model name\t: AMD Ryzen 7 5800U\ncpu MHz\t\t: 1397.412\n\n"
                                        "processor\t: 1\nmodel name\t: AMD Ryzen 7 5800U\n");
        // cpufreq counts in kHz, so 4505000 has to come out as 4505 in the cpuFreqMHz row.
        sources.cpuMaxFrequencyPath = writeFile(QStringLiteral("cpuinfo_max_freq"), "4505000\n");
        // The line ends in a newline as sysfs writes it; the model row is compared without one, so
        // the reader has to trim it.
        sources.productNamePath = writeFile(QStringLiteral("product_name"), "ThinkPad X13 Gen 2a\n");
        return sources;
    }

    // The folder "none" is not created here, so opening these paths fails. The OS version and the
    // machine stay as a new Sources has them.
    Profile::Sources missingSources() const
    {
        Profile::Sources sources;
        sources.cpuinfoPath = path(QStringLiteral("none/cpuinfo"));
        sources.cpuMaxFrequencyPath = path(QStringLiteral("none/cpuinfo_max_freq"));
        sources.productNamePath = path(QStringLiteral("none/product_name"));
        return sources;
    }

    // Keeps the order of the rows and any duplicates, so comparing the result with a list checks
    // order, gaps and extras at once.
    static QStringList keysOf(const QList<QVariantMap>& rows)
    {
        QStringList keys;
        for (const QVariantMap& row : rows)
            keys.append(row.value(QStringLiteral("key")).toString());
        return keys;
    }

    // Without a match the empty map yields an empty string or 0 for any field, so a missing row
    // fails the comparison with a real value instead of crashing the test.
    static QVariantMap rowWithKey(const QList<QVariantMap>& rows, const QString& key)
    {
        for (const QVariantMap& row : rows)
            if (row.value(QStringLiteral("key")).toString() == key)
                return row;
        return {};
    }
};

TEST_F(SystemProfileTest, RowsComeInTheirOrderWithWhatTheSystemSays)
{
    Profile profile(fullSources(), nullptr);
    const QList<QVariantMap> rows = profile.systemProfileArray();
    QStringList expected{QStringLiteral("osVersion"), QStringLiteral("cputype"), QStringLiteral("cpu64bit"),
                         QStringLiteral("cpusubtype"), QStringLiteral("model"), QStringLiteral("ncpu")};
    // The language row is expected only where the system names a UI language, so the test asks
    // QLocale before adding it.
    if (!QLocale::system().uiLanguages().isEmpty())
        expected.append(QStringLiteral("lang"));
    // Outside a bundle there is no application name or version.
    expected << QStringLiteral("cpuFreqMHz") << QStringLiteral("ramMB") << QStringLiteral("uuid")
             << QStringLiteral("useNotificationCenter");
    EXPECT_EQ(keysOf(rows), expected);
    // QVariantMap sorts its keys, so this list is alphabetical however the row was filled;
    // equality also rules out a fifth entry.
    for (const QVariantMap& row : rows)
        EXPECT_EQ(QStringList(row.keys()), (QStringList{QStringLiteral("key"), QStringLiteral("value"),
                                                        QStringLiteral("visibleKey"), QStringLiteral("visibleValue")}));

    EXPECT_EQ(rowWithKey(rows, QStringLiteral("osVersion")).value(QStringLiteral("visibleKey")).toString(),
              QStringLiteral("OS Version"));
    const QVariantMap cpu = rowWithKey(rows, QStringLiteral("cputype"));
    // The raw machine name stays in "value", and only "visibleValue" carries the family name for
    // people.
    EXPECT_EQ(cpu.value(QStringLiteral("value")).toString(), QStringLiteral("x86_64"));
    EXPECT_EQ(cpu.value(QStringLiteral("visibleValue")).toString(), QStringLiteral("x86"));
    EXPECT_EQ(rowWithKey(rows, QStringLiteral("cpu64bit")).value(QStringLiteral("visibleValue")).toString(),
              QStringLiteral("Yes"));
    EXPECT_EQ(rowWithKey(rows, QStringLiteral("cpusubtype")).value(QStringLiteral("visibleValue")).toString(),
              QStringLiteral("AMD Ryzen 7 5800U"));
    EXPECT_EQ(rowWithKey(rows, QStringLiteral("model")).value(QStringLiteral("visibleKey")).toString(),
              QStringLiteral("Mac Model"));
    EXPECT_EQ(rowWithKey(rows, QStringLiteral("model")).value(QStringLiteral("value")).toString(),
              QStringLiteral("ThinkPad X13 Gen 2a"));
    // The rated clock of cpufreq wins over the momentary one of cpuinfo.
    EXPECT_EQ(rowWithKey(rows, QStringLiteral("cpuFreqMHz")).value(QStringLiteral("value")).toLongLong(), 4505);
    // fullSources() sets no memory size, so any positive number has to do.
    EXPECT_GT(rowWithKey(rows, QStringLiteral("ramMB")).value(QStringLiteral("value")).toLongLong(), 0);
    EXPECT_GT(rowWithKey(rows, QStringLiteral("ncpu")).value(QStringLiteral("value")).toLongLong(), 0);
    // Absent "IgnoreGrowl": the desktop's notifications.
    EXPECT_EQ(rowWithKey(rows, QStringLiteral("useNotificationCenter")).value(QStringLiteral("value")).toString(),
              QStringLiteral("Yes"));
}

TEST_F(SystemProfileTest, WhatTheSystemDoesNotSayIsLeftOutOrShownAsOther)
{
    // A stored 0 gives "No" while an absent key gives "Yes" in the test above, so a reader must
    // not treat the two alike.
    domain().setValue(QStringLiteral("IgnoreGrowl"), 0);
    Profile::Sources sources = missingSources();
    Profile profile(sources, nullptr);
    const QList<QVariantMap> rows = profile.systemProfileArray();
    const QStringList keys = keysOf(rows);
    for (const char* absent : {"osVersion", "cputype", "model", "cpuFreqMHz", "appName", "appVersion"})
        EXPECT_FALSE(keys.contains(QString::fromLatin1(absent))) << absent;
    EXPECT_EQ(rowWithKey(rows, QStringLiteral("cpusubtype")).value(QStringLiteral("visibleValue")).toString(),
              QStringLiteral("Other"));
    EXPECT_EQ(rowWithKey(rows, QStringLiteral("useNotificationCenter")).value(QStringLiteral("visibleValue")).toString(),
              QStringLiteral("No"));

    // Without cpufreq the clock of cpuinfo, rounded.
    sources.cpuinfoPath = writeFile(QStringLiteral("cpuinfo"), "model name\t: Pentium\ncpu MHz\t\t: 1397.6\n");
    // A new controller is needed, as the first one keeps its rows. Rounding turns 1397.6 into
    // 1398, where cutting off the fraction would give 1397.
    const QList<QVariantMap> fromCpuinfo = Profile(sources, nullptr).systemProfileArray();
    EXPECT_EQ(rowWithKey(fromCpuinfo, QStringLiteral("cpuFreqMHz")).value(QStringLiteral("value")).toLongLong(), 1398);
}

TEST_F(SystemProfileTest, RowsAreMadeOnceAndNameTheIdentifierTheUpdateCheckSends)
{
    Profile profile(missingSources(), nullptr);
    const QList<QVariantMap> first = profile.systemProfileArray();
    // Were the rows made again, this would turn the notification row from "Yes" to "No" and the
    // comparison below would fail.
    domain().setValue(QStringLiteral("IgnoreGrowl"), 0);
    EXPECT_EQ(profile.systemProfileArray(), first);

    const QString uuid = rowWithKey(first, QStringLiteral("uuid")).value(QStringLiteral("value")).toString();
    // Two empty strings would also be equal, so the comparison with the update check means
    // something only after this.
    EXPECT_FALSE(uuid.isEmpty());
    FerloUpdateChecker checker(QUrl(QStringLiteral("http://127.0.0.1:9/feed.xml")), QStringLiteral("1.0"));
    EXPECT_EQ(checker.feedParameters(true).value(0).value(QStringLiteral("value")).toString(), uuid);
}

TEST_F(SystemProfileTest, CpuTypesAndModelTranslation)
{
    const std::pair<const char*, const char*> types[] = {
        {"x86_64", "x86"}, {"i686", "x86"}, {"aarch64", "ARM"}, {"armv7l", "ARM"},
        {"ppc64le", "PowerPC"}, {"riscv64", "RISC-V"}, {"s390x", "Unknown"},
    };
    for (const auto& [machine, shown] : types)
        EXPECT_EQ(Profile::visibleCpuType(QString::fromLatin1(machine)), QString::fromLatin1(shown)) << machine;

    Profile::Facts facts;
    facts.model = QStringLiteral("20XH");
    // With only the model known, the OS version and CPU type rows drop out. That leaves cpu64bit
    // at 0, cpusubtype at 1 and the model at 2.
    const QVariantMap translated = Profile::rowsForFacts(facts, {{QStringLiteral("20XH"), QStringLiteral("ThinkPad")}})
                                       .value(2);
    EXPECT_EQ(translated.value(QStringLiteral("key")).toString(), QStringLiteral("model"));
    EXPECT_EQ(translated.value(QStringLiteral("value")).toString(), QStringLiteral("20XH"));
    EXPECT_EQ(translated.value(QStringLiteral("visibleValue")).toString(), QStringLiteral("ThinkPad"));
}

TEST_F(SystemProfileTest, TheInfoTabShowsTheProfileAsAReadOnlyTableAndDropsItWhenClosed)
{
    Pref& pref = makePref();
    pref.mainView()->show();
    ComVantorel_FerloInfoTab& info = *pref.infoTab();
    info.showProfileButton()->click();
    Profile* profile = info.systemProfileController();
    ASSERT_TRUE(profile);
    ASSERT_TRUE(profile->sheet()->isVisible());
    EXPECT_EQ(profile->sheet()->windowModality(), Qt::WindowModal);
    QTableWidget* table = profile->table();
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->rowCount(), profile->systemProfileArray().size());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The notification row closes the list, so its place follows from the row count whether or not
    // a language row is there. Column 0 holds the visible key and column 1 the visible value.
    const int last = table->rowCount() - 1;
    EXPECT_EQ(table->item(last, 0)->text(), QStringLiteral("Uses Notification Center"));
    EXPECT_EQ(table->item(last, 1)->text(), QStringLiteral("Yes"));
    // A second click while it is up opens no second sheet.
    info.showProfileButton()->click();
    EXPECT_EQ(info.systemProfileController(), profile);

    // The controller has to outlive reject(), since the next line still reads the sheet through
    // it. It goes while events are processed, hence the wait, and `profile` must not be used after
    // that.
    profile->sheet()->reject();
    EXPECT_FALSE(profile->sheet()->isVisible());
    ASSERT_TRUE(processUntil([&] { return !info.systemProfileController(); }));
}

} // namespace
} // namespace panetest
