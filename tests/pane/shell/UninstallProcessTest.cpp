// The uninstall in a process of its own, in a real home laid out as the
// desktop's defaults say (no XDG variables), so that everything the
// programs derive from the home (the log, the journal of file operations,
// lock files) is where a user's would be.

#include "tests/support/TestSupport.h"
#include "tests/support/TrashList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class UninstallProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(home()));
        ASSERT_TRUE(ferlotest::useOwnMountTable(volumes_, root_.path()));
    }

    QString home() const { return root_.filePath(QStringLiteral("home")); }
    QString trash() const { return home() + QStringLiteral("/.local/share/Trash"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home());
        for (const QString& name : volumes_.keys())
            env.insert(name, volumes_.value(name));
        return env;
    }

    // Runs a program of the home; its standard output.
    QString run(const QString& program, const QStringList& arguments, QProcess::ExitStatus expected,
                int* exitCode = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(180000)) << program.toStdString();
        EXPECT_EQ(process.exitStatus(), expected)
            << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString() << "\n"
            << process.readAllStandardError().toStdString();
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString kit(const QStringList& arguments, QProcess::ExitStatus expected = QProcess::NormalExit) const
    {
        int code = 0;
        const QString out = run(ferlotest::binaryDir() + QStringLiteral("/tests/pane/shell/uninstall_kit/ferlo_uninstall_kit"),
                                arguments, expected, &code);
        if (expected == QProcess::NormalExit) {
            EXPECT_EQ(code, 0) << arguments.join(QLatin1Char(' ')).toStdString();
        }
        return out;
    }

    // Every item of the home outside the Trash, one a line.
    QString listing() const
    {
        QStringList items;
        QDirIterator it(home(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString item = it.next();
            if (item != trash() && !item.startsWith(trash() + QLatin1Char('/')))
                items.append(item.mid(home().size() + 1));
        }
        items.sort();
        return items.join(QLatin1Char('\n'));
    }

    // What an outside Trash client lists (none, the test skipped, without it).
    std::optional<QStringList> trashList() const { return ferlotest::trashList(environment()); }

    // The entries whose info file describes an item that is not in the Trash.
    QStringList orphans() const
    {
        QStringList found;
        for (const QString& info : QDir(trash() + QStringLiteral("/info")).entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden)) {
            const QString name = info.chopped(int(qstrlen(".trashinfo")));
            if (!QFileInfo(trash() + QStringLiteral("/files/") + name).exists()
                && !QFileInfo(trash() + QStringLiteral("/files/") + name).isSymLink())
                found.append(name);
        }
        return found;
    }

    QTemporaryDir root_;
    // Names the test's own mount table, for the programs it runs.
    QProcessEnvironment volumes_;
};

// The folders a desktop session makes for itself, which are not Ferlo's.
const QString emptyHome = QStringLiteral(".cache\n.config\n.config/autostart\n.local\n.local/share\n"
                                         ".local/share/applications\n.local/share/dbus-1\n"
                                         ".local/share/dbus-1/services\n.local/state");

// The lines of a trash-list output that name `item` as the original path.
QStringList listedAs(const QStringList& lines, const QString& item)
{
    return lines.filter(QRegularExpression(QStringLiteral(" ") + QRegularExpression::escape(item) + QStringLiteral("$")));
}

// An uninstall leaves nothing of Ferlo outside the Trash, the lock file of
// the first run's preferences included, and makes nothing again afterwards
// (the journal of its own moves travels to the Trash with the log folder).
TEST_F(UninstallProcessTest, LeavesNothingOfFerloOutsideTheTrashAndMakesNothingAgain)
{
    kit({QStringLiteral("seed")});
    ASSERT_TRUE(QFile::exists(home() + QStringLiteral("/.config/.com.vantorel.Ferlo.plist.ferlolock")));
    ASSERT_TRUE(QFileInfo(home() + QStringLiteral("/.local/state/Ferlo/operations")).isDir());

    const QStringList moved = kit({QStringLiteral("uninstall")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(moved.contains(home() + QStringLiteral("/.config/.com.vantorel.Ferlo.plist.ferlolock")))
        << moved.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(moved.last(), home() + QStringLiteral("/.local/state/Ferlo"));
    EXPECT_EQ(listing().toStdString(), emptyHome.toStdString());
    EXPECT_EQ(orphans(), QStringList());
    // The journal went along and holds no record of the move that took it.
    const QStringList trashedFolders = QDir(trash() + QStringLiteral("/files")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : trashedFolders) {
        const QString operations = trash() + QStringLiteral("/files/") + folder + QStringLiteral("/operations");
        if (QFileInfo(operations).isDir()) {
            EXPECT_EQ(QDir(operations).entryList(QDir::Files | QDir::Hidden), QStringList()) << operations.toStdString();
        }
    }
}

// A kill between an item's info file and its move leaves an entry that
// trash-list shows for an item still in place; the next uninstall settles
// it first and then moves everything, so each item is listed once.
TEST_F(UninstallProcessTest, AnUninstallKilledMidwayIsSettledByTheNextOne)
{
    const QStringList killedAt{home() + QStringLiteral("/.config/com.vantorel.Ferlo.plist"),
                               home() + QStringLiteral("/.local/state/Ferlo")};
    for (const QString& item : killedAt) {
        SCOPED_TRACE(item.toStdString());
        ASSERT_TRUE(QDir(home()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home()));
        kit({QStringLiteral("seed")});

        kit({QStringLiteral("uninstall"), item}, QProcess::CrashExit);
        EXPECT_TRUE(QFileInfo::exists(item)) << "the item stays in place";
        const std::optional<QStringList> killed = trashList();
        if (!killed)
            return;
        EXPECT_EQ(listedAs(*killed, item).size(), 1) << killed->join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(orphans().size(), 1);

        kit({QStringLiteral("uninstall")});
        EXPECT_EQ(orphans(), QStringList());
        const QStringList listed = trashList().value_or(QStringList());
        EXPECT_EQ(listedAs(listed, item).size(), 1) << listed.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(item));
        EXPECT_EQ(listing().toStdString(), emptyHome.toStdString());
    }
}

} // namespace
