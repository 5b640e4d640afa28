/*
 * Runs the archive and unarchive actions on files in a test folder and checks what remains there,
 * in the trash and in the run dictionary. After a success the file data points at the result and
 * the source has moved to the trash. After a failure the data keeps its path, carries an error
 * message, and the dirty flag is set. Counting the trash and the folder entries therefore shows
 * both lost sources and leftovers.
 */
#include "ActionFixture.h"

#include "model/actions/ArchiveAction.h"
#include "model/actions/UnarchiveAction.h"

#include "tests/support/ArchiveFixture.h"

using Action = ComVantorel_FerloAction;
using Fixture = ferlotest::ArchiveFixture;

namespace actiontest {
namespace {

class ArchiveActionsTest : public ActionFixture {
protected:
    QString in(const QString& name) const { return path(QStringLiteral("in/") + name); }
    FilePtr data(const QString& name) const { return fileData(in(name), path(QStringLiteral("in"))); }

    // Each call makes a new action with its default parameter and options, so nothing carries over
    // between runs. The dictionary may be null.
    template <typename T>
    static bool run(const FilePtr& file, platform::Dictionary* runDictionary)
    {
        return std::make_shared<T>()->executeWithObject(file, runDictionary);
    }

    static void expectOutputFlags(const platform::Dictionary& runDictionary)
    {
        EXPECT_TRUE(Action::runFlag(&runDictionary, Action::trackOutputFileKey));
        EXPECT_TRUE(Action::runFlag(&runDictionary, Action::fileChangedKey));
    }
};

TEST_F(ArchiveActionsTest, FolderIsArchivedBesideItUnderAFreeNameThenTrashed)
{
    write(QStringLiteral("in/Photos/a.jpg"), "A");
    write(QStringLiteral("in/Photos/b/c.jpg"), "C");
    // This takes the name the archive would get, so the action has to choose "Photos 2.zip" and
    // leave this file alone.
    write(QStringLiteral("in/Photos.zip"), "someone else's file");
    const FilePtr folder = data(QStringLiteral("Photos"));
    platform::Dictionary runDictionary;
    ASSERT_TRUE(run<ComVantorel_FerloArchiveAction>(folder, &runDictionary)) << lastErrorMessage(folder).toStdString();
    EXPECT_EQ(folder->path(), in(QStringLiteral("Photos 2.zip")));
    // The data now stands for the archive, and no attributes may be left on it from the folder.
    EXPECT_FALSE(folder->ferloAttributes().has_value());
    expectOutputFlags(runDictionary);
    EXPECT_EQ(read(in(QStringLiteral("Photos.zip"))), QByteArray("someone else's file"));
    EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("Photos"))));
    // Together with the check above, this shows that the folder was moved to the trash and not
    // deleted outright.
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 1);

    // The archive holds the folder: unpacking it gives the folder back.
    platform::Dictionary unpacked;
    ASSERT_TRUE(run<ComVantorel_FerloUnarchiveAction>(folder, &unpacked)) << lastErrorMessage(folder).toStdString();
    // The name comes from the folder inside the archive, not from "Photos 2.zip". It is free again
    // because the original folder went to the trash.
    EXPECT_EQ(folder->path(), in(QStringLiteral("Photos")));
    EXPECT_EQ(read(in(QStringLiteral("Photos/b/c.jpg"))), QByteArray("C"));
    // The folder was the first item and the unpacked archive is the second.
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 2);
    expectOutputFlags(unpacked);
}

TEST_F(ArchiveActionsTest, AZipIsNotPackedAgainButAFileNamedZipIs)
{
    write(QStringLiteral("in/report.txt"), "r");
    ASSERT_TRUE(Fixture::write(in(QStringLiteral("report.zip")), Fixture::Format::Zip, {Fixture::file("r", "r")}));
    const FilePtr zip = data(QStringLiteral("report.zip"));
    platform::Dictionary runDictionary;
    // Having nothing to do counts as success, and the empty dictionary tells the rule that no file
    // changed.
    EXPECT_TRUE(run<ComVantorel_FerloArchiveAction>(zip, &runDictionary));
    EXPECT_TRUE(runDictionary.isEmpty());
    EXPECT_EQ(zip->path(), in(QStringLiteral("report.zip")));

    // The contents decide, not the suffix: plain text named .zip is packed like any other file,
    // and the new suffix is added to the full name.
    const FilePtr fake = fileData(write(QStringLiteral("in/x.zip"), "not an archive"), path(QStringLiteral("in")));
    EXPECT_TRUE(run<ComVantorel_FerloArchiveAction>(fake, nullptr));
    EXPECT_EQ(fake->path(), in(QStringLiteral("x.zip.zip")));
}

TEST_F(ArchiveActionsTest, AnArchiveNameLongerThanANameMayBeIsAnErrorThatKeepsTheItem)
{
    // The name itself fits, but with ".zip" it has 252 + 4 = 256 characters, one more than the
    // usual limit of 255 bytes for a file name on Linux.
    const QString name = QString(252, QLatin1Char('n'));
    const FilePtr file = fileData(write(QStringLiteral("in/") + name, "x"), path(QStringLiteral("in")));
    platform::Dictionary runDictionary;
    EXPECT_FALSE(run<ComVantorel_FerloArchiveAction>(file, &runDictionary));
    EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
    EXPECT_TRUE(lastErrorMessage(file).contains(QLatin1String("Failed to create archive")));
    EXPECT_EQ(read(in(name)), QByteArray("x"));
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 0);
    // Hidden entries are counted too, so a partly written archive left under a temporary name
    // would make this more than 1.
    EXPECT_EQ(QDir(path(QStringLiteral("in"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(ArchiveActionsTest, EveryPartOfAMultiPartArchiveIsTrashed)
{
    const QString whole = path(QStringLiteral("whole.7z"));
    ASSERT_TRUE(Fixture::write(whole, Fixture::Format::SevenZip,
                               {Fixture::file("a.txt", QByteArray(5000, 'a')), Fixture::file("b.txt", "b")}));
    const QByteArray bytes = read(whole);
    // The second part takes everything from the middle on, so an odd byte is kept: 201 bytes would
    // split into 100 and 101. The parts joined in order are the whole archive again, and neither
    // is complete alone.
    const qsizetype half = bytes.size() / 2;
    write(QStringLiteral("in/set.7z.001"), bytes.left(half));
    write(QStringLiteral("in/set.7z.002"), bytes.mid(half));
    // Starting from the second part makes the action find the first one by itself.
    const FilePtr second = data(QStringLiteral("set.7z.002"));
    platform::Dictionary runDictionary;
    ASSERT_TRUE(run<ComVantorel_FerloUnarchiveAction>(second, &runDictionary)) << lastErrorMessage(second).toStdString();
    // Both the part number and the .7z suffix are dropped from the folder's name.
    EXPECT_EQ(second->path(), in(QStringLiteral("set")));
    EXPECT_EQ(read(in(QStringLiteral("set/b.txt"))), QByteArray("b"));
    EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("set.7z.001"))));
    EXPECT_FALSE(QFileInfo::exists(in(QStringLiteral("set.7z.002"))));
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 2);
}

TEST_F(ArchiveActionsTest, HostileAndNonArchivesFailAndStayWhereTheyAre)
{
    write(QStringLiteral("in/plain.txt"), "text");
    // A harmless entry comes before the one that climbs out, so the archive has to fail as a whole
    // even if its beginning could be unpacked.
    ASSERT_TRUE(Fixture::write(in(QStringLiteral("evil.tar.gz")), Fixture::Format::TarGzip,
                               {Fixture::file("fine.txt", "ok"), Fixture::file("../../escaped.txt", "evil")}));
    for (const QString& name : {QStringLiteral("evil.tar.gz"), QStringLiteral("plain.txt")}) {
        SCOPED_TRACE(name.toStdString());
        const FilePtr file = data(name);
        platform::Dictionary runDictionary;
        EXPECT_FALSE(run<ComVantorel_FerloUnarchiveAction>(file, &runDictionary));
        EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
        EXPECT_FALSE(Action::runFlag(&runDictionary, Action::fileChangedKey));
        EXPECT_TRUE(lastErrorMessage(file).contains(QLatin1String("Failed to unpack archive")));
        EXPECT_TRUE(file->lastError().has_value());
        EXPECT_EQ(file->path(), in(name));
    }
    // Unpacked in a folder inside "in", the entry would climb two levels and land here.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escaped.txt"))));
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 0);
    // Just the two inputs remain: neither the harmless entry nor a half-filled folder may be left
    // behind.
    EXPECT_EQ(QDir(path(QStringLiteral("in"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

// Text whose lines look like paths reads as a manifest of files, which holds
// no contents: unpacking one would make empty files and trash the text.
TEST_F(ArchiveActionsTest, TextThatNamesFilesIsNoArchiveAndStays)
{
    const QByteArray contacts = "name,email,phone\nAda,ada@example.org,555-0100\nGrace,grace@example.org,555-0101\n";
    struct Case {
        const char* name;
        QByteArray contents;
    };
    // The second text is a single word, the smallest case of a line that can be read as a file
    // name.
    const Case texts[] = {{"contacts.csv", contacts}, {"word.txt", "hello\n"}};
    for (const Case& text : texts) {
        SCOPED_TRACE(text.name);
        const QString name = QString::fromLatin1(text.name);
        write(QStringLiteral("in/") + name, text.contents);
        const FilePtr file = data(name);
        platform::Dictionary runDictionary;
        const bool unpacked = run<ComVantorel_FerloUnarchiveAction>(file, &runDictionary);
        EXPECT_FALSE(unpacked) << "unpacked to " << file->path().toStdString();
        // Once a text has been unpacked its data points elsewhere, and the checks below would only
        // repeat the same failure.
        if (unpacked)
            continue;
        EXPECT_TRUE(Action::runFlag(&runDictionary, Action::dirtyKey));
        EXPECT_FALSE(Action::runFlag(&runDictionary, Action::fileChangedKey));
        EXPECT_TRUE(lastErrorMessage(file).contains(QLatin1String("Failed to unpack archive")));
        EXPECT_EQ(file->path(), in(name));
        EXPECT_EQ(read(in(name)), text.contents);
    }
    // Names and contents of the whole folder are compared at once, so an empty file made from any
    // line of the texts would show up.
    EXPECT_EQ(listing(path(QStringLiteral("in"))).toStdString(),
              ("contacts.csv=" + contacts + "; word.txt=hello\n").toStdString());
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 0);

    // A real archive beside them still unpacks.
    ASSERT_TRUE(Fixture::write(in(QStringLiteral("people.tar.gz")), Fixture::Format::TarGzip,
                               {Fixture::file("people/contacts.csv", contacts)}));
    const FilePtr archive = data(QStringLiteral("people.tar.gz"));
    platform::Dictionary runDictionary;
    ASSERT_TRUE(run<ComVantorel_FerloUnarchiveAction>(archive, &runDictionary)) << lastErrorMessage(archive).toStdString();
    // The archive's own top folder becomes the result directly, without a second "people" folder
    // around it.
    EXPECT_EQ(archive->path(), in(QStringLiteral("people")));
    EXPECT_EQ(read(in(QStringLiteral("people/contacts.csv"))), contacts);
    // The count was 0 before, so the archive is the only item that went to the trash.
    EXPECT_EQ(trashed(path(QStringLiteral("home"))), 1);
}

} // namespace
} // namespace actiontest
