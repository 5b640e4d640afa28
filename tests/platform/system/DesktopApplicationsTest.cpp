#include "FixtureFiles.h"

#include "platform/system/DesktopApplications.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QByteArray app(const QByteArray& name, const QByteArray& mimeTypes, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + " %F\nMimeType=" +
           mimeTypes + "\n" + extra;
}

// A session with two config folders and two data folders (the user's own
// first), fixture entries and mimeapps.list files at every level.
class DesktopApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QString home = dataHome() + "/applications/";
        const QString sys = dataSys() + "/applications/";
        writeFixture(sys + "viewer.desktop", app("Viewer", "image/png;image/jpeg;", "Name[de]=Betrachter\n"));
        writeFixture(sys + "editor.desktop", app("Editor", "text/plain;"));
        writeFixture(sys + "kde/okular.desktop", app("Okular", "application/pdf;"));
        writeFixture(sys + "xmltool.desktop", app("XmlTool", "text/xml;"));
        writeFixture(sys + "hidden.desktop", app("Hidden", "image/png;"));
        writeFixture(home + "hidden.desktop", app("Hidden", "image/png;", "Hidden=true\n"));
        writeFixture(sys + "painter.desktop", app("Painter", "image/png;"));
        writeFixture(home + "painter.desktop", app("Painter", "image/gif;"));
        writeFixture(home + "homeapp.desktop", app("HomeApp", ""));
        writeFixture(sys + "tryexec-missing.desktop", app("Missing", "image/png;", "TryExec=no-such-tool-here\n"));
        writeFixture(sys + "tryexec-present.desktop", app("Present", "image/png;", "TryExec=present-tool\n"));
        writeFixture(sys + "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
        writeFixture(home + "broken.desktop", "not a desktop entry at all\n");
        writeFixture(sys + "broken.desktop", app("Sound", ""));
        writeFixture(root.filePath("bin/present-tool"), "#!/bin/sh\n");
        QFile::setPermissions(root.filePath("bin/present-tool"), QFile::ReadOwner | QFile::ExeOwner);
        // A folder link back up must not make the scan loop.
        ASSERT_TRUE(QFile::link(sys, sys + "loop"));

        writeFixture(configHome() + "/gnome-mimeapps.list",
                     "[Default Applications]\nimage/jpeg=painter.desktop\n"
                     "[Added Associations]\ntext/plain=viewer.desktop\n"); // ignored in a desktop-specific file
        writeFixture(configHome() + "/mimeapps.list",
                     "[Default Applications]\nimage/png=not-installed.desktop;viewer.desktop;\n"
                     "image/jpeg=viewer.desktop\n"
                     "[Removed Associations]\nimage/png=tryexec-present.desktop;\n");
        writeFixture(configSys() + "/mimeapps.list",
                     "[Default Applications]\nimage/png=painter.desktop\napplication/pdf=kde-okular.desktop\n");
        writeFixture(sys + "mimeapps.list",
                     "[Added Associations]\nimage/png=editor.desktop;\ntext/plain=homeapp.desktop;\n"
                     "[Removed Associations]\nimage/gif=painter.desktop;\n");
    }

    QString configHome() const { return root.filePath("config-home"); }
    QString configSys() const { return root.filePath("config-sys"); }
    QString dataHome() const { return root.filePath("data-home"); }
    QString dataSys() const { return root.filePath("data-sys"); }

    DesktopApplications applications(QStringList desktops = {"gnome"}) const
    {
        return DesktopApplications(DesktopApplications::Roots{{dataHome(), dataSys()},
                                                              {configHome(), configSys()},
                                                              desktops,
                                                              {root.filePath("bin")},
                                                              QStringLiteral("de_DE.UTF-8")});
    }

    static QStringList ids(const QList<DesktopEntry>& entries)
    {
        QStringList answer;
        for (const DesktopEntry& entry : entries)
            answer.append(entry.id());
        return answer;
    }

    QTemporaryDir root;
};

} // namespace

TEST_F(DesktopApplicationsTest, InstalledEntriesFollowTheDataFolderOrder)
{
    const DesktopApplications apps = applications();
    EXPECT_EQ(ids(apps.applications()),
              QStringList({"homeapp.desktop", "painter.desktop", "broken.desktop", "editor.desktop",
                           "kde-okular.desktop", "tryexec-present.desktop", "viewer.desktop", "xmltool.desktop"}));
    ASSERT_TRUE(apps.entry("kde-okular.desktop"));
    EXPECT_EQ(apps.entry("kde-okular.desktop")->name(), "Okular");
    EXPECT_EQ(apps.entry("painter.desktop")->filePath(), dataHome() + "/applications/painter.desktop");
    EXPECT_EQ(apps.entry("broken.desktop")->name(), "Sound"); // the unreadable copy hides nothing
    for (const char* absent : {"hidden.desktop", "tryexec-missing.desktop", "link.desktop", "okular.desktop", "x"})
        EXPECT_FALSE(apps.entry(QString::fromLatin1(absent))) << absent;

    EXPECT_EQ(apps.entryForName("Betrachter")->id(), "viewer.desktop");
    EXPECT_EQ(apps.entryForName("VIEWER")->id(), "viewer.desktop");
    EXPECT_EQ(apps.entryForName("kde-okular")->id(), "kde-okular.desktop");
    EXPECT_FALSE(apps.entryForName("Hidden"));
    EXPECT_FALSE(apps.entryForName(""));
}

TEST_F(DesktopApplicationsTest, AssociationsHonourAddedAndRemovedLists)
{
    const DesktopApplications apps = applications();
    // Defaults and added associations in list order, then entries that list
    // the type; the removed association and the hidden entry stay out.
    EXPECT_EQ(ids(apps.applicationsForMimeType("image/png")),
              QStringList({"viewer.desktop", "painter.desktop", "editor.desktop"}));
    // A list inside a data folder cannot add an entry of a folder before it.
    EXPECT_EQ(ids(apps.applicationsForMimeType("text/plain")), QStringList({"editor.desktop"}));
    EXPECT_EQ(apps.mimeTypes("editor.desktop"), QStringList({"text/plain", "image/png"}));
    EXPECT_EQ(apps.mimeTypes("viewer.desktop"), QStringList({"image/png", "image/jpeg"}));
    EXPECT_TRUE(apps.mimeTypes("tryexec-missing.desktop").isEmpty());
}

TEST_F(DesktopApplicationsTest, DefaultApplicationFollowsTheLookupOrder)
{
    const DesktopApplications gnome = applications({"gnome"});
    const DesktopApplications plain = applications({});
    struct Case { const DesktopApplications* apps; const char* type; const char* expected; };
    const Case cases[] = {
        {&gnome, "image/png", "viewer.desktop"},          // first installed id of the user's list
        {&gnome, "image/jpeg", "painter.desktop"},        // the desktop-specific list comes first
        {&plain, "image/jpeg", "viewer.desktop"},         // ... only on that desktop
        {&gnome, "application/pdf", "kde-okular.desktop"}, // administrator's list; id from a subfolder
        {&gnome, "image/gif", "painter.desktop"},         // a data-folder removal spares earlier folders
        {&gnome, "text/x-csrc", "editor.desktop"},        // nothing for C source: its parent text/plain
        {&gnome, "text/xml", "xmltool.desktop"},          // aliases meet their canonical type
        {&gnome, "application/xml", "xmltool.desktop"},
        {&gnome, "application/x-nothing-handles-this", ""},
    };
    for (const Case& c : cases) {
        const std::optional<DesktopEntry> found = c.apps->defaultApplication(QString::fromLatin1(c.type));
        EXPECT_EQ(found ? found->id() : QString(), QString::fromLatin1(c.expected)) << c.type;
    }
}

TEST_F(DesktopApplicationsTest, ListPathsAndRefresh)
{
    DesktopApplications apps = applications();
    EXPECT_EQ(apps.mimeAppsListPaths(),
              QStringList({configHome() + "/gnome-mimeapps.list", configHome() + "/mimeapps.list",
                           configSys() + "/gnome-mimeapps.list", configSys() + "/mimeapps.list",
                           dataHome() + "/applications/gnome-mimeapps.list",
                           dataHome() + "/applications/mimeapps.list",
                           dataSys() + "/applications/gnome-mimeapps.list",
                           dataSys() + "/applications/mimeapps.list"}));

    writeFixture(configHome() + "/mimeapps.list", "[Default Applications]\nimage/png=editor.desktop\n");
    EXPECT_EQ(apps.defaultApplication("image/png")->id(), "viewer.desktop"); // read at construction
    apps.refresh();
    EXPECT_EQ(apps.defaultApplication("image/png")->id(), "editor.desktop");
}

TEST(DesktopApplicationsRoots, ComeFromTheXdgPaths)
{
    QProcessEnvironment environment;
    environment.insert("HOME", "/h");
    environment.insert("XDG_DATA_DIRS", "/d1:/d2");
    environment.insert("XDG_CURRENT_DESKTOP", "KDE");
    environment.insert("LANG", "fr_FR.UTF-8");
    environment.insert("PATH", "/usr/bin");
    const DesktopApplications::Roots roots = DesktopApplications::rootsFor(XdgPaths(environment));
    EXPECT_EQ(roots.dataDirs, QStringList({"/h/.local/share", "/d1", "/d2"}));
    EXPECT_EQ(roots.configDirs, QStringList({"/h/.config", "/etc/xdg"}));
    EXPECT_EQ(roots.desktops, QStringList{"kde"});
    EXPECT_EQ(roots.executableSearchPath, QStringList{"/usr/bin"});
    EXPECT_EQ(roots.locale, "fr_FR.UTF-8");
}
