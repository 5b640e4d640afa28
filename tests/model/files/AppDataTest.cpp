#include "CommonFixture.h"

#include "model/files/AppData.h"
#include "model/files/DefaultAppData.h"
#include "model/files/Registration.h"

#include "pemmet/Unit.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QFile>

using AppData = ComVantorel_FerloAppData;
using DefaultAppData = ComVantorel_FerloDefaultAppData;

namespace {

QByteArray entry(const QByteArray& lines)
{
    return "[Desktop Entry]\nType=Application\n" + lines;
}

// Applications of our own: the user's "applications" folder (with a
// sub-folder), a program file, and default applications chosen in the
// user's mimeapps.list. The shared XDG folders point into the temporary
// folder, so the machine's own applications play no part.
class AppDataTest : public CommonFixture {
protected:
    void SetUp() override
    {
        CommonFixture::SetUp();
        environment.insert("XDG_DATA_DIRS", base + "/shared-data");
        environment.insert("XDG_CONFIG_DIRS", base + "/shared-config");
        environment.insert("LANG", "de_DE.UTF-8");
        install();
        ferloRegisterFileModelClasses();
        apps = dataHome + "/applications";
        ASSERT_TRUE(writeFile(apps + "/preview.desktop",
                              entry("Name=Preview\nName[de]=Vorschau\nIcon=preview-icon\nExec=preview %F\n"
                                    "MimeType=image/png;\n")));
        ASSERT_TRUE(writeFile(apps + "/editor.desktop", entry("Name=Editor\nExec=editor --new %f\n")));
        ASSERT_TRUE(writeFile(apps + "/noname.desktop", entry("Exec=noname\n")));
        ASSERT_TRUE(writeFile(apps + "/kde/okular.desktop", entry("Name=Okular\nExec=okular %U\n")));
        ASSERT_TRUE(writeFile(apps + "/noexec.desktop", entry("Name=No Exec\n")));
        ASSERT_TRUE(writeFile(work + "/bin/tool.sh", "#!/bin/sh\n"));
        ASSERT_TRUE(writeFile(work + "/bin/Preview.app", "#!/bin/sh\n"));
        ASSERT_TRUE(writeFile(work + "/bin/Viewer.APP", "#!/bin/sh\n"));
        ASSERT_TRUE(writeFile(work + "/bin/.app", "#!/bin/sh\n"));
        ASSERT_TRUE(writeFile(base + "/config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n"));
    }

    std::shared_ptr<AppData> app(const QString& path)
    {
        platform::Error error;
        std::shared_ptr<AppData> made = AppData::appDataWithPath(path, &error);
        EXPECT_TRUE(made) << error.toString().toStdString();
        return made;
    }

    static platform::Value roundTrip(const platform::Value& value, platform::Error* error = nullptr)
    {
        const QByteArray data = platform::KeyedArchiver::archivedData(value, error);
        return platform::KeyedUnarchiver::unarchivedObject(data, {AppData::archivedClassName()}, error);
    }

    QString apps;
};

TEST_F(AppDataTest, DescribesTheApplicationItNames)
{
    struct Case {
        QString path;
        QString name;
        QString image;
        QString context;
        QString desktopId;
    } cases[] = {
        {apps + "/preview.desktop", "Vorschau", "preview-icon", "applications", "preview.desktop"},
        {apps + "/noname.desktop", "noname", AppData::genericApplicationImage, "applications", "noname.desktop"},
        {apps + "/kde/okular.desktop", "Okular", AppData::genericApplicationImage, "kde", "kde-okular.desktop"},
        // A program file keeps its whole name, extension and all.
        {work + "/bin/tool.sh", "tool.sh", AppData::genericApplicationImage, "bin", ""},
        // ...except a bundle's ".app", in any case; nothing left is no name.
        {work + "/bin/Preview.app", "Preview", AppData::genericApplicationImage, "bin", ""},
        {work + "/bin/Viewer.APP", "Viewer", AppData::genericApplicationImage, "bin", ""},
        {work + "/bin/.app", AppData::unknownAppName, AppData::genericApplicationImage, "bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::shared_ptr<AppData> reference = app(c.path);
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->path(), c.path);
        EXPECT_TRUE(reference->isValid());
        EXPECT_EQ(reference->name(), c.name);
        EXPECT_EQ(reference->ferloSearchText(), c.name);
        EXPECT_EQ(reference->image(), c.image);
        EXPECT_EQ(reference->displayContext(), c.context);
        EXPECT_EQ(reference->desktopId(), c.desktopId);
    }
    platform::Error error;
    EXPECT_FALSE(AppData::appDataWithPath(apps + "/missing.desktop", &error));
    EXPECT_TRUE(error.isSet());
}

TEST_F(AppDataTest, FindsInstalledApplicationsByDesktopId)
{
    const std::shared_ptr<AppData> okular = AppData::appDataWithDesktopId("kde-okular.desktop");
    ASSERT_TRUE(okular);
    EXPECT_EQ(okular->path(), apps + "/kde/okular.desktop");
    platform::Error error;
    EXPECT_FALSE(AppData::appDataWithDesktopId("nowhere.desktop", &error));
    EXPECT_TRUE(error.description.contains("nowhere.desktop"));
}

TEST_F(AppDataTest, FollowsAMovedApplicationAndKeepsItsCachedName)
{
    const std::shared_ptr<AppData> reference = app(apps + "/preview.desktop");
    EXPECT_EQ(reference->name(), "Vorschau");
    ASSERT_TRUE(QFile::rename(apps + "/preview.desktop", apps + "/viewer.desktop"));
    ASSERT_TRUE(writeFile(apps + "/viewer.desktop", entry("Name=Renamed\nExec=viewer\n")));
    EXPECT_EQ(reference->path(), apps + "/viewer.desktop");
    EXPECT_EQ(reference->name(), "Vorschau");
}

TEST_F(AppDataTest, AnApplicationThatIsGoneIsUnknownUnlessNamedBefore)
{
    const std::shared_ptr<AppData> named = app(apps + "/editor.desktop");
    const std::shared_ptr<AppData> unnamed = app(work + "/bin/tool.sh");
    EXPECT_EQ(named->name(), "Editor");
    ASSERT_TRUE(QFile::remove(apps + "/editor.desktop"));
    ASSERT_TRUE(QFile::remove(work + "/bin/tool.sh"));
    for (const auto& reference : {named, unnamed}) {
        EXPECT_EQ(reference->path(), "");
        EXPECT_FALSE(reference->isValid());
        EXPECT_EQ(reference->image(), "");
        EXPECT_EQ(reference->displayContext(), "");
        platform::Error error;
        EXPECT_TRUE(reference->commandLinesForPaths({work + "/a.txt"}, &error).isEmpty());
        EXPECT_TRUE(error.isSet());
    }
    EXPECT_EQ(named->name(), "Editor");
    EXPECT_EQ(unnamed->name(), "Unknown App");
    // Not cached: should the file come back, its name is found.
    ASSERT_TRUE(writeFile(work + "/bin/tool.sh", "#!/bin/sh\n"));
    EXPECT_EQ(unnamed->name(), "tool.sh");
}

TEST_F(AppDataTest, EqualityFollowsThePath)
{
    const std::shared_ptr<AppData> one = app(apps + "/preview.desktop");
    const std::shared_ptr<AppData> two = app(apps + "/preview.desktop");
    const std::shared_ptr<AppData> other = app(apps + "/editor.desktop");
    const auto defaultApp = AppData::defaultAppData();
    EXPECT_NE(one, two);
    EXPECT_TRUE(one->isEqual(*two));
    EXPECT_EQ(one->hash(), two->hash());
    EXPECT_FALSE(one->isEqual(*other));
    EXPECT_FALSE(one->isEqual(*defaultApp));
    EXPECT_FALSE(defaultApp->isEqual(*one));
    EXPECT_TRUE(defaultApp->isEqual(*defaultApp));
    EXPECT_FALSE(defaultApp->isEqual(DefaultAppData()));
    EXPECT_EQ(AppData::defaultAppData(), defaultApp);

    // Two references to an application that is gone are not the same application.
    ASSERT_TRUE(QFile::remove(apps + "/preview.desktop"));
    EXPECT_FALSE(one->isEqual(*two));
}

TEST_F(AppDataTest, TheDefaultApplicationStandsForWhateverOpensTheFile)
{
    const auto defaultApp = AppData::defaultAppData();
    EXPECT_EQ(defaultApp->name(), "Default Application");
    EXPECT_EQ(defaultApp->path(), "");
    EXPECT_EQ(defaultApp->image(), "");
    EXPECT_TRUE(defaultApp->isValid());

    ASSERT_TRUE(writeFile(work + "/a.txt", "text"));
    ASSERT_TRUE(writeFile(work + "/b.txt", "text"));
    platform::Error error;
    const QList<QStringList> lines = defaultApp->commandLinesForPaths({work + "/a.txt", work + "/b.txt"}, &error);
    EXPECT_EQ(lines, (QList<QStringList>{{"editor", "--new", work + "/a.txt"}, {"editor", "--new", work + "/b.txt"}}))
        << error.toString().toStdString();

    ASSERT_TRUE(writeFile(work + "/song.mid", "MThd"));
    EXPECT_TRUE(defaultApp->commandLinesForPaths({work + "/song.mid"}, &error).isEmpty());
    EXPECT_TRUE(error.description.contains("No application opens")) << error.toString().toStdString();
}

TEST_F(AppDataTest, OpeningBuildsTheExecLinesArguments)
{
    const QString a = work + "/a.png";
    const QString b = work + "/b.png";
    struct Case {
        QString application;
        QList<QStringList> lines; // empty: an error
    } cases[] = {
        {apps + "/preview.desktop", {{"preview", a, b}}},
        {apps + "/editor.desktop", {{"editor", "--new", a}, {"editor", "--new", b}}},
        {apps + "/kde/okular.desktop",
         {{"okular", QUrl::fromLocalFile(a).toString(), QUrl::fromLocalFile(b).toString()}}},
        {work + "/bin/tool.sh", {{work + "/bin/tool.sh", a, b}}},
        {apps + "/noexec.desktop", {}},
    };
    for (const Case& c : cases) {
        platform::Error error;
        EXPECT_EQ(app(c.application)->commandLinesForPaths({a, b}, &error), c.lines) << c.application.toStdString();
        EXPECT_EQ(error.isSet(), c.lines.isEmpty()) << error.toString().toStdString();
    }
}

TEST_F(AppDataTest, ArchivesHoldTheAliasAndTheDefaultDecodesToItself)
{
    const std::shared_ptr<AppData> preview = app(apps + "/preview.desktop");
    platform::Error error;
    const platform::Value decoded =
        roundTrip(platform::Array{preview, AppData::defaultAppData(), AppData::defaultAppData()}, &error);
    ASSERT_TRUE(decoded.isArray()) << error.toString().toStdString();
    const platform::Array list = decoded.toArray();
    ASSERT_EQ(list.count(), 3);
    const auto back = list.at(0).as<AppData>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*preview));
    EXPECT_EQ(back->name(), "Vorschau");
    EXPECT_EQ(list.at(1).as<DefaultAppData>(), AppData::defaultAppData());
    EXPECT_EQ(list.at(2).as<DefaultAppData>(), AppData::defaultAppData());

    // The alias still finds the application after it was renamed.
    ASSERT_TRUE(QFile::rename(apps + "/preview.desktop", apps + "/moved.desktop"));
    EXPECT_EQ(roundTrip(platform::Value(preview)).as<AppData>()->path(), apps + "/moved.desktop");
}

// Writes what a reference archive could hold in place of its alias.
class ForgedAppData final : public platform::Object {
public:
    explicit ForgedAppData(platform::Value alias) : alias_(std::move(alias)) {}
    QString className() const override { return AppData::archivedClassName(); }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override { coder.encodeObject("alias", alias_); }

private:
    platform::Value alias_;
};

TEST_F(AppDataTest, AnArchiveWithSomethingElseForTheAliasIsRefused)
{
    const std::pair<const char*, platform::Value> cases[] = {
        {"a string", platform::Value("/usr/share/applications/preview.desktop")},
        {"another class", platform::Value(ComVantorel_PemmetUnit::dataCapacityUnits().front())},
    };
    for (const auto& [what, alias] : cases) {
        platform::Error error;
        EXPECT_TRUE(roundTrip(platform::Value(std::make_shared<ForgedAppData>(alias)), &error).isNull()) << what;
        EXPECT_TRUE(error.isSet()) << what;
    }
    // No alias at all is a reference that finds nothing.
    const auto empty = roundTrip(platform::Value(std::make_shared<AppData>())).as<AppData>();
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isValid());
}

} // namespace
