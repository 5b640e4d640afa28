#include "tests/model/actions/ActionFixture.h"

#include "model/actions/ProtocolInfo.h"
#include "model/actions/RemoteFileOperations.h"
#include "model/actions/ServerData.h"
#include "model/actions/UploadAction.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/net/RemoteUrl.h"
#include "platform/security/SecretStore.h"
#include "tests/support/RemoteTestServer.h"
#include "tests/support/TestKeyring.h"

#include <QDirIterator>

using namespace actiontest;
using Action = ComVantorel_FerloAction;
using Kind = ferlotest::RemoteTestServer::Kind;
using platform::Dictionary;
using platform::Value;

namespace {

// Upload actions against a real server of each protocol, with the server's
// password in a real keyring.
class UploadActionTest : public ActionFixture, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        const QString keyringProblem = ferlotest::TestKeyring::shared().skipReason();
        if (!keyringProblem.isEmpty())
            GTEST_SKIP() << keyringProblem.toStdString();
        server_ = std::make_unique<ferlotest::RemoteTestServer>(GetParam(), permissions());
        if (!server_->skipReason().isEmpty())
            GTEST_SKIP() << server_->skipReason().toStdString();
        ASSERT_TRUE(server_->failure().isEmpty()) << server_->failure().toStdString();
        storePassword(*server_);
        QDir().mkpath(server_->root() + QStringLiteral("/in")); // the server folder the user chose
        platform::RemoteConnectionSettings trust;
        trust.certificateAuthorityPath = server_->certificatePath();
        trust.knownHostsPath = server_->knownHostsPath();
        trust.transcript = [this](const QString& line) {
            if (!appearAt_.isEmpty() && line.contains(appearAt_) && --appearAtOccurrence_ == 0) {
                appearAt_.clear();
                putAsAnotherClient();
            }
            if (killAt_.isEmpty() || !line.contains(killAt_) || --killAtOccurrence_ > 0)
                return;
            killAt_.clear();
            server_->kill();
        };
        ComVantorel_FerloUploadAction::remoteFileManager().setSettings(trust);
        ComVantorel_FerloRemoteFileOperations::forgetKnownFolders();
    }

    void TearDown() override
    {
        ComVantorel_FerloUploadAction::remoteFileManager().setSettings({});
        ActionFixture::TearDown();
    }

    virtual QString permissions() const { return QString(); }

    static void storePassword(const ferlotest::RemoteTestServer& server)
    {
        const auto info = ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(server.url().scheme());
        platform::Error error;
        ASSERT_TRUE(platform::SecretStore::setInternetPassword(
            {QStringLiteral("127.0.0.1"), server.user(), QString(), info->secProtocolType(), quint32(server.url().port())},
            server.password(), &error))
            << error.toString().toStdString();
    }

    std::shared_ptr<ComVantorel_FerloUploadAction> action(quint64 behavior, quint64 structure = 0,
                                                          const QString& folder = QStringLiteral("in/")) const
    {
        auto upload = std::make_shared<ComVantorel_FerloUploadAction>();
        upload->setParameter(ComVantorel_FerloServerData::serverDataWithURL(server_->url().resolved(QUrl(folder))));
        upload->options().setValue(Action::replaceExistingKey, qint64(behavior));
        upload->options().setValue(Action::keepFolderStructureKey, qint64(structure));
        return upload;
    }

    // Runs `upload` on the local item at `relative` (below the watched folder "w").
    bool run(const std::shared_ptr<ComVantorel_FerloUploadAction>& upload, const QString& relative, Dictionary* flags = nullptr)
    {
        file_ = fileData(path(QStringLiteral("w/") + relative), path(QStringLiteral("w")));
        return upload->executeWithObject(file_, flags);
    }

    // What the server folder holds: "relative=contents" of files, "relative/" of folders.
    QString served() const
    {
        QStringList lines;
        QDirIterator it(server_->root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QString relative = QDir(server_->root()).relativeFilePath(entry);
            lines << (QFileInfo(entry).isDir() ? relative + QLatin1Char('/')
                                               : relative + QLatin1Char('=') + QString::fromUtf8(read(entry)));
        }
        lines.sort();
        return lines.join(QStringLiteral("; "));
    }

    void serve(const QString& relative, const QByteArray& contents)
    {
        const QString file = server_->root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }

    // Another client sends `appearing_` (relative path, contents) through the
    // server itself, as it would while this upload is on its way.
    void putAsAnotherClient()
    {
        const QString local = write(QStringLiteral("other-client/item"), appearing_.second);
        platform::RemoteFileManager other;
        other.setSettings(server_->trustingSettings());
        platform::Error error;
        appeared_ = other.createFile(server_->url().resolved(QUrl(appearing_.first)), local, false, 60, &error);
        EXPECT_TRUE(appeared_) << error.toString().toStdString();
    }

    std::unique_ptr<ferlotest::RemoteTestServer> server_;
    FilePtr file_;
    // When the transcript shows this text for the given time, another client puts `appearing_` on the server.
    QString appearAt_;
    int appearAtOccurrence_ = 1;
    std::pair<QString, QByteArray> appearing_;
    bool appeared_ = false;
    // The server is killed when the transcript shows this text for the given time.
    QString killAt_;
    int killAtOccurrence_ = 1;
};

const QList<Kind> allKinds{Kind::ftp, Kind::ftpsImplicit, Kind::ftpsExplicit, Kind::sftp, Kind::webdav, Kind::webdavSecure};
const auto kindName = [](const auto& info) { return ferlotest::RemoteTestServer::nameOf(info.param).toStdString(); };

TEST_P(UploadActionTest, UploadsAFileAndAFolderTreeWithoutItsLinks)
{
    write(QStringLiteral("w/a/b/report.pdf"), "pdf");
    write(QStringLiteral("w/tree/.hidden"), "h");
    write(QStringLiteral("w/tree/sub/deep.txt"), "deep");
    QDir().mkpath(path(QStringLiteral("w/tree/empty")));
    const QString privateKey = write(QStringLiteral("home/.ssh/id_ed25519"), "PRIVATE KEY");
    ASSERT_TRUE(QFile::link(privateKey, path(QStringLiteral("w/tree/key"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("home/.ssh")), path(QStringLiteral("w/tree/ssh"))));

    Dictionary flags;
    EXPECT_TRUE(run(action(0, Action::pathBelowWatchedFolder), QStringLiteral("a/b/report.pdf"), &flags))
        << lastErrorMessage(file_).toStdString();
    EXPECT_TRUE(run(action(0), QStringLiteral("tree"), &flags)) << lastErrorMessage(file_).toStdString();
    EXPECT_EQ(served(), QStringLiteral("in/; in/a/; in/a/b/; in/a/b/report.pdf=pdf; in/tree/; in/tree/.hidden=h; "
                                       "in/tree/empty/; in/tree/sub/; in/tree/sub/deep.txt=deep"));
    EXPECT_TRUE(flags.isEmpty()) << "a successful upload changes nothing in the run dictionary";
}

TEST_P(UploadActionTest, KeepsBothLeavesOrReplacesAnExistingItem)
{
    // A kept name is built from the user's text as it stands, markers and all.
    serve(QStringLiteral("kept/Cost %1.txt"), "old cost");
    write(QStringLiteral("w/Cost %1.txt"), "new cost");
    EXPECT_TRUE(run(action(0, 0, QStringLiteral("kept/")), QStringLiteral("Cost %1.txt")))
        << lastErrorMessage(file_).toStdString();
    EXPECT_TRUE(served().contains(QStringLiteral("kept/Cost %1-1.txt=new cost; kept/Cost %1.txt=old cost")))
        << served().toStdString();
    QDir(server_->root() + QStringLiteral("/kept")).removeRecursively();

    serve(QStringLiteral("in/report.pdf"), "old");
    serve(QStringLiteral("in/report-1.pdf"), "old-1");
    serve(QStringLiteral("in/notes"), "old notes");
    serve(QStringLiteral("in/tree/old.txt"), "old tree");
    write(QStringLiteral("w/report.pdf"), "new");
    write(QStringLiteral("w/notes"), "new notes");
    write(QStringLiteral("w/tree/new.txt"), "new tree");
    QDir().mkpath(path(QStringLiteral("w/folder/notes")));

    EXPECT_TRUE(run(action(0), QStringLiteral("report.pdf")));
    EXPECT_TRUE(run(action(0), QStringLiteral("notes")));
    EXPECT_TRUE(run(action(2), QStringLiteral("report.pdf")));
    EXPECT_EQ(served(), QStringLiteral("in/; in/notes-1=new notes; in/notes=old notes; in/report-1.pdf=old-1; "
                                       "in/report-2.pdf=new; in/report.pdf=old; in/tree/; in/tree/old.txt=old tree"));

    EXPECT_TRUE(run(action(1), QStringLiteral("report.pdf"))) << lastErrorMessage(file_).toStdString();
    EXPECT_TRUE(run(action(1), QStringLiteral("tree"))) << lastErrorMessage(file_).toStdString();
    Dictionary flags;
    EXPECT_FALSE(run(action(1), QStringLiteral("folder/notes"), &flags)) << "a folder never replaces a file";
    EXPECT_TRUE(flags.value(Action::dirtyKey).toBool());
    EXPECT_EQ(served(), QStringLiteral("in/; in/notes-1=new notes; in/notes=old notes; in/report-1.pdf=old-1; "
                                       "in/report-2.pdf=new; in/report.pdf=new; in/tree/; in/tree/new.txt=new tree"));

}

// The lookup lists the server folder once; an item another client puts
// under the chosen name while the upload is on its way is kept, and the
// upload takes the next free name.
TEST_P(UploadActionTest, KeepingBothNeverOverwritesAnItemThatAppearedAfterTheListing)
{
    serve(QStringLiteral("in/report.pdf"), "old");
    write(QStringLiteral("w/report.pdf"), "new");
    write(QStringLiteral("w/notes.txt"), "new notes");
    struct Case {
        QString file;
        QString appearing;
        QString served;
    };
    const Case cases[] = {
        {QStringLiteral("report.pdf"), QStringLiteral("in/report-1.pdf"),
         QStringLiteral("in/; in/report-1.pdf=theirs; in/report-2.pdf=new; in/report.pdf=old")},
        {QStringLiteral("notes.txt"), QStringLiteral("in/notes.txt"),
         QStringLiteral("in/; in/notes-1.txt=new notes; in/notes.txt=theirs; in/report-1.pdf=theirs; "
                        "in/report-2.pdf=new; in/report.pdf=old")},
    };
    for (const Case& c : cases) {
        // The SFTP transcript names no files: its upload is the second
        // connection, after the lookup's listing.
        appearAt_ = GetParam() == Kind::sftp ? QStringLiteral("Authentication complete") : QStringLiteral(".ferlo-upload-");
        appearAtOccurrence_ = GetParam() == Kind::sftp ? 2 : 1;
        appearing_ = {c.appearing, "theirs"};
        appeared_ = false;
        EXPECT_TRUE(run(action(Action::keepBothItems), c.file)) << lastErrorMessage(file_).toStdString();
        EXPECT_TRUE(appeared_) << c.file.toStdString() << ": the other client's item was put during the upload";
        EXPECT_EQ(served(), c.served) << c.file.toStdString();
    }
}

TEST_P(UploadActionTest, AServerKilledMidUploadLeavesNothingUnderTheFinalName)
{
    write(QStringLiteral("w/big.bin"), QByteArray(4 << 20, 'x'));
    // The SFTP transcript names no files: its upload is the second
    // connection, after the lookup's listing.
    killAt_ = GetParam() == Kind::sftp ? QStringLiteral("Authentication complete") : QStringLiteral(".ferlo-upload-");
    killAtOccurrence_ = GetParam() == Kind::sftp ? 2 : 1;
    Dictionary flags;
    EXPECT_FALSE(run(action(0), QStringLiteral("big.bin"), &flags));
    EXPECT_TRUE(killAt_.isEmpty()) << "the server was killed during the upload";
    EXPECT_FALSE(QFileInfo::exists(server_->root() + QStringLiteral("/in/big.bin")));
    EXPECT_TRUE(flags.value(Action::dirtyKey).toBool()) << "the file is tried again later";
    EXPECT_FALSE(lastErrorMessage(file_).isEmpty());
}

TEST_P(UploadActionTest, AServerKilledMidTreeLeavesNoFolderUnderTheFinalName)
{
    if (GetParam() == Kind::sftp)
        GTEST_SKIP() << "the SFTP transcript names no files to stop at";
    write(QStringLiteral("w/tree/a.txt"), "a");
    write(QStringLiteral("w/tree/sub/deep.txt"), QByteArray(1 << 20, 'd'));
    killAt_ = QStringLiteral("deep.txt");
    Dictionary flags;
    EXPECT_FALSE(run(action(0), QStringLiteral("tree"), &flags));
    EXPECT_TRUE(killAt_.isEmpty()) << "the server was killed during the upload";
    EXPECT_FALSE(QFileInfo::exists(server_->root() + QStringLiteral("/in/tree")));
    EXPECT_TRUE(flags.value(Action::dirtyKey).toBool());
}

INSTANTIATE_TEST_SUITE_P(Protocols, UploadActionTest, ::testing::ValuesIn(allKinds), kindName);

// An FTP account that may neither list nor write: the lookup fails and so
// does the upload.
class UploadWithoutListingTest : public UploadActionTest {
protected:
    QString permissions() const override { return QStringLiteral("erd"); }
};

TEST_P(UploadWithoutListingTest, ALookupErrorNeverRemovesAnUncheckedItem)
{
    serve(QStringLiteral("in/report.pdf"), "old");
    write(QStringLiteral("w/report.pdf"), "new");
    Dictionary flags;
    EXPECT_FALSE(run(action(0), QStringLiteral("report.pdf"), &flags)) << "keep-both fails at the lookup";
    EXPECT_TRUE(flags.value(Action::dirtyKey).toBool()) << "the file is tried again later";
    EXPECT_FALSE(run(action(1), QStringLiteral("report.pdf"))) << "replace mode tries the upload, which fails";
    EXPECT_EQ(served(), QStringLiteral("in/; in/report.pdf=old"));
}

INSTANTIATE_TEST_SUITE_P(Protocols, UploadWithoutListingTest, ::testing::Values(Kind::ftp), kindName);

TEST_F(ActionFixture, UploadRefusesBadServerDataBeforeConnecting)
{
    write(QStringLiteral("w/report.pdf"), "new");
    const QList<const char*> servers{"gopher://127.0.0.1/in/", "ftp:///in/", "sftp://u@127.0.0.1:0/in/",
                                     "sftp://u@127.0.0.1:99999/in/", "ftp://u:secret@127.0.0.1/in/"};
    for (const char* text : servers) {
        ComVantorel_FerloUploadAction upload;
        upload.setParameter(ComVantorel_FerloServerData::serverDataWithURL(QUrl(QString::fromLatin1(text))));
        EXPECT_FALSE(upload.isValid()) << text;
        const FilePtr file = fileData(path(QStringLiteral("w/report.pdf")), path(QStringLiteral("w")));
        Dictionary flags;
        EXPECT_FALSE(upload.executeWithObject(file, &flags)) << text;
        EXPECT_TRUE(lastErrorMessage(file).startsWith(QLatin1String("Could not upload file report.pdf"))) << text;
    }
    ComVantorel_FerloUploadAction withoutServer;
    withoutServer.setParameter(QStringLiteral("ftp://127.0.0.1/"));
    EXPECT_FALSE(withoutServer.isValid());
}

TEST(ServerDataTest, DerivesPortsAndKeepsBothUrlsThroughArchiving)
{
    const auto sftp = ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("sftp://ana@host/files/")));
    EXPECT_EQ(sftp->port(), 22u);
    EXPECT_EQ(ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("ftpes://host/")))->port(), 21u);
    EXPECT_EQ(ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("gopher://host/")))->port(), 0u);
    EXPECT_EQ(ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(QStringLiteral("ftp"))->secProtocolType(), 0x66747020u);
    EXPECT_FALSE(ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(QStringLiteral("SFTP")));
    const auto withKey = ComVantorel_FerloServerData::serverDataWithURL(
        QUrl(QStringLiteral("sftp://ana@host/files/")), QUrl::fromLocalFile(QStringLiteral("/home/ana/.ssh/id")));
    EXPECT_FALSE(sftp->isEqual(*withKey));
    EXPECT_EQ(withKey->description(), QStringLiteral("sftp://ana@host/files/ - Key file: file:///home/ana/.ssh/id"));
    EXPECT_FALSE(ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("ftp://ana@host/")),
                                                                QUrl::fromLocalFile(QStringLiteral("/k")))
                     ->validate(nullptr))
        << "FTP cannot use a key file";
    EXPECT_FALSE(ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("sftp:///files/")))->storedPassword());
}

TEST(ServerDataTest, TravelsInsideAnArchivedUploadAction)
{
    ferloRegisterActionClasses();
    for (const QUrl& key : {QUrl(), QUrl::fromLocalFile(QStringLiteral("/home/ana/.ssh/id ed25519"))}) {
        auto upload = std::make_shared<ComVantorel_FerloUploadAction>();
        upload->setParameter(ComVantorel_FerloServerData::serverDataWithURL(QUrl(QStringLiteral("sftp://ana@host:2222/up%20here/")), key));
        upload->options().setValue(Action::replaceExistingKey, 2);
        platform::Error error;
        const QByteArray data = platform::KeyedArchiver::archivedData(Value(upload), &error);
        const auto decoded = platform::KeyedUnarchiver::unarchivedObject(data, {Action::archivedClassName()}, &error)
                                 .as<ComVantorel_FerloUploadAction>();
        ASSERT_TRUE(decoded) << error.toString().toStdString();
        EXPECT_TRUE(decoded->isEqual(*upload));
        EXPECT_EQ(decoded->existingFileBehavior(), 2u);
        const auto server = decoded->parameter().as<ComVantorel_FerloServerData>();
        ASSERT_TRUE(server);
        EXPECT_EQ(server->keyFileURL(), key);
        EXPECT_EQ(server->URL().path(), QStringLiteral("/up here/"));
    }
}

} // namespace
