#include "FixtureFiles.h"

#include "platform/system/DesktopEntry.h"
#include "platform/system/DesktopKeyFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace platform;

namespace {

const QString main = QStringLiteral("Desktop Entry");

const QByteArray viewer = "# A viewer\n"
                          "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Viewer\n"
                          "Name[de]=Betrachter\n"
                          "Name[de_CH]=Betrachter (Schweiz)\n"
                          "Name[sr@latin]=Pregledač\n"
                          "Name[sr_RS@latin]=Pregledač (Srbija)\n"
                          "Name[fr_FR]=Visionneuse\n"
                          "Comment=  Shows\\sfiles\\n\\tand\\\\more\\r\n"
                          "Keywords=one;two\\;three;;four\\\\;\n"
                          "Keywords[de]=eins;zwei;\n"
                          "MimeType=image/png;image/jpeg\n"
                          "Terminal=true\n"
                          "NoDisplay=yes\n"
                          "Exec=viewer %F\n";

} // namespace

TEST(DesktopKeyFile, LocalisedValuesFollowTheLocaleMatchingOrder)
{
    const DesktopKeyFile file = DesktopKeyFile::parse(viewer);
    struct Case { const char* locale; const char* name; };
    const Case cases[] = {
        {"", "Viewer"},
        {"C", "Viewer"},
        {"de", "Betrachter"},
        {"de_DE.UTF-8", "Betrachter"},
        {"de_CH", "Betrachter (Schweiz)"},
        {"de_CH.UTF-8@euro", "Betrachter (Schweiz)"},
        {"sr_RS@latin", "Pregledač (Srbija)"},
        {"sr_ME@latin", "Pregledač"},
        {"sr_RS", "Viewer"},
        {"fr", "Viewer"}, // a country-specific value is no answer for the language alone
        {"fr_FR.UTF-8", "Visionneuse"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file.localeString(main, "Name", QString::fromUtf8(c.locale)), QString::fromUtf8(c.name)) << c.locale;
    EXPECT_EQ(file.localeStringList(main, "Keywords", "de_AT"), QStringList({"eins", "zwei"}));
}

TEST(DesktopKeyFile, EscapesListsAndBooleans)
{
    const DesktopKeyFile file = DesktopKeyFile::parse(viewer);
    EXPECT_EQ(file.string(main, "Comment"), "Shows files\n\tand\\more\r");
    EXPECT_EQ(file.stringList(main, "Keywords"), QStringList({"one", "two;three", "four\\"}));
    EXPECT_EQ(file.stringList(main, "MimeType"), QStringList({"image/png", "image/jpeg"}));
    EXPECT_TRUE(file.boolean(main, "Terminal"));
    EXPECT_TRUE(file.boolean(main, "NoDisplay", true)); // neither true nor false: the fallback
    EXPECT_FALSE(file.boolean(main, "NoDisplay", false));
    EXPECT_EQ(DesktopKeyFile::unescape("a\\qb\\"), "a\\qb\\"); // unknown and dangling escapes stay
}

TEST(DesktopKeyFile, MalformedLinesAreSkippedAndCounted)
{
    QByteArray text = "Orphan=before any group\n"      // 1
                      "[Desktop Entry]\r\n"            // 2
                      "Type=Application\r\n"           // 3
                      "no equals sign here\n"          // 4
                      "=no key\n"                      // 5
                      "Name=First\n"                   // 6
                      "Name=Second\n"                  // 7 repeated key: first kept
                      "Bad Key=x\n"                    // 8
                      "[Broken\n"                      // 9
                      "Lost=under broken header\n"     // 10
                      "[Other]\n"                      // 11
                      "A=1\n"                          // 12
                      "[Desktop Entry]\n"              // 13 repeated group continues the first
                      "Exec=tool\n";                   // 14
    text.append("Nul=a\0b\n", 8);                      // 15
    text.append("\xff\xfe=bad utf8 key\n");            // 16
    const DesktopKeyFile file = DesktopKeyFile::parse(text);
    EXPECT_EQ(file.groups(), QStringList({main, "Other"}));
    EXPECT_EQ(file.keys(main), QStringList({"Type", "Name", "Exec"}));
    EXPECT_EQ(file.string(main, "Name"), "First");
    EXPECT_EQ(file.string(main, "Type"), "Application");
    EXPECT_EQ(file.skippedLines(), QList<int>({1, 4, 5, 8, 9, 10, 15, 16}));
}

TEST(DesktopKeyFile, HugeAndSpecialFilesAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray huge = "[Desktop Entry]\nType=Application\nName=Huge\n";
    huge.append(QByteArray(DesktopKeyFile::maxFileSize, 'x'));
    writeFixture(dir.filePath("huge.desktop"), huge);
    Error error;
    EXPECT_FALSE(DesktopKeyFile::load(dir.filePath("huge.desktop"), &error));
    EXPECT_EQ(error.code, EFBIG);

    // A FIFO under an entry's name must neither block nor be read.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo.desktop")).constData(), 0600), 0);
    EXPECT_FALSE(DesktopKeyFile::load(dir.filePath("fifo.desktop"), &error));
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_FALSE(DesktopKeyFile::load(dir.path(), &error));
    EXPECT_EQ(error.code, EISDIR);
    EXPECT_FALSE(DesktopKeyFile::load(dir.filePath("missing.desktop"), &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(DesktopKeyFile, HostileBytesNeverCrashTheParser)
{
    // Deterministic pseudo-random bytes made of the characters the grammar cares about.
    const char alphabet[] = "[]=;\\%\"'\n\r\t #aZ@_.\xc3\xa9\xff\x00";
    quint32 state = 12345;
    for (int round = 0; round < 200; ++round) {
        QByteArray text;
        for (int i = 0; i < 400; ++i) {
            state = state * 1103515245u + 12345u;
            text.append(alphabet[(state >> 16) % (sizeof alphabet - 1)]);
        }
        const DesktopKeyFile file = DesktopKeyFile::parse("[Desktop Entry]\nType=Application\n" + text);
        for (const QString& group : file.groups())
            for (const QString& key : file.keys(group)) {
                (void)file.stringList(group, key);
                (void)file.localeString(group, key, "de_DE@x");
            }
        std::optional<DesktopEntry> entry = DesktopEntry::fromKeyFile(file, "/x.desktop", "x.desktop", nullptr);
        ASSERT_TRUE(entry);
        (void)entry->commandLines({"/tmp/a b"}, "de", nullptr);
    }
}

TEST(DesktopEntry, ReadsTheEntryKeysAndRequiresTheMainGroup)
{
    std::optional<DesktopEntry> entry = DesktopEntry::fromKeyFile(DesktopKeyFile::parse(viewer), "/apps/viewer.desktop",
                                                                  "viewer.desktop", nullptr);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isApplication());
    EXPECT_EQ(entry->name("de_DE"), "Betrachter");
    EXPECT_EQ(entry->mimeTypes(), QStringList({"image/png", "image/jpeg"}));
    EXPECT_TRUE(entry->listsMimeType("IMAGE/PNG"));
    EXPECT_TRUE(entry->terminal());

    Error error;
    EXPECT_FALSE(DesktopEntry::fromKeyFile(DesktopKeyFile::parse("[Desktop Action x]\nType=Application\n"), "/a", "a",
                                           &error));
    EXPECT_EQ(error.domain, "DesktopEntry");
    EXPECT_FALSE(DesktopEntry::fromKeyFile(DesktopKeyFile::parse("[Desktop Entry]\nName=No type\n"), "/a", "a", &error));

    struct Case { const char* root; const char* path; const char* id; };
    const Case ids[] = {
        {"/usr/share/applications", "/usr/share/applications/org.gnome.eog.desktop", "org.gnome.eog.desktop"},
        {"/usr/share/applications/", "/usr/share/applications/kde/okular.desktop", "kde-okular.desktop"},
        {"/usr/share/applications", "/usr/share/applications/a/b/c.desktop", "a-b-c.desktop"},
        {"/usr/share/applications", "/usr/share/applicationsX/c.desktop", ""},
        {"/usr/share/applications", "/usr/share/applications/readme.txt", ""},
    };
    for (const Case& c : ids)
        EXPECT_EQ(DesktopEntry::idForPath(c.root, c.path), c.id) << c.path;
}
