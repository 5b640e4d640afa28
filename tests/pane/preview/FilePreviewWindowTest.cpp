#include "tests/pane/preview/FolderPreviewFixture.h"

#include "tests/support/PrivateBus.h"
#include "tests/support/fake_desktop/RecordingFileManager.h"
#include "tests/support/widgets/UrlRecorder.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "pane/preview/FilePreviewLoader.h"
#include "pane/preview/FilePreviewWindow.h"
#include "pane/preview/FileRevealer.h"
#include "platform/ipc/FileManagerWindow.h"

#include <QColor>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QProcess>

#include <algorithm>
#include <memory>

using Content = ComVantorel_FerloFilePreviewContent;

class FilePreviewWindowTest : public FolderPreviewFixture {
protected:
    // Shows `name` and waits until the window has what it will show of it.
    const Content& show(ComVantorel_FerloFilePreviewWindow& window, const QString& name, Content::Kind kind)
    {
        showAs(window, file(name), kind);
        return window.content();
    }
};

// Each kind shows as itself, read by this process or drawn by ferloimporter;
// the script is shown as text and never runs.
TEST_F(FilePreviewWindowTest, ShowsPicturesPdfPagesTextAndOtherFilesWithoutRunningThem)
{
    makeFixtureFiles();
    makeFile(file(QStringLiteral("blob.bin")), QByteArray("\x00\x01\x02\x03", 4));
    ComVantorel_FerloFilePreviewWindow window(QStringLiteral(FERLO_TEST_IMPORTER));
    window.show();

    const Content& image = show(window, QStringLiteral("photo.png"), Content::Kind::image);
    EXPECT_EQ(image.picture.size(), QSize(64, 48));
    EXPECT_EQ(QColor(image.picture.pixel(10, 10)), QColor(Qt::red));

    const Content& page = show(window, QStringLiteral("report.pdf"), Content::Kind::pdfPage);
    ASSERT_EQ(page.kind, Content::Kind::pdfPage) << page.note.toStdString();
    EXPECT_EQ(page.picture.width(), 2 * page.picture.height()) << "a 200 x 100 point page";
    const QColor middle(page.picture.pixel(page.picture.width() / 2, page.picture.height() / 2));
    EXPECT_GT(middle.blue(), 200);
    EXPECT_LT(middle.red(), 50);

    const Content& text = show(window, QStringLiteral("notes.txt"), Content::Kind::text);
    EXPECT_TRUE(text.text.startsWith(QStringLiteral("Shopping list\n")));

    const Content& script = show(window, QStringLiteral("run.sh"), Content::Kind::text);
    EXPECT_TRUE(script.text.startsWith(QStringLiteral("#!/bin/sh")));

    const Content& other = show(window, QStringLiteral("blob.bin"), Content::Kind::other);
    EXPECT_EQ(other.size, 4);
    EXPECT_FALSE(other.kindName.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the preview ran the script";
}

// A damaged PDF costs ferloimporter's process, never the pane: the window
// says the page could not be drawn and shows the file's kind and size, read
// as shown.
TEST_F(FilePreviewWindowTest, ADamagedPdfShowsItsKindAndSize)
{
    makeFile(file(QStringLiteral("broken.pdf")), "%PDF-1.4\nthis is no document at all");
    ComVantorel_FerloFilePreviewWindow window(QStringLiteral(FERLO_TEST_IMPORTER));
    window.loader().setPageTimeout(ferlotest::generousWaitMs);
    window.showFile(file(QStringLiteral("broken.pdf")));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !window.content().note.isEmpty(); }));
    EXPECT_EQ(window.content().kind, Content::Kind::other);
    EXPECT_GT(window.content().size, 0);
    // A screen reader reads the kind and size as the window shows them.
    EXPECT_GE(ferlotest::expectLabelsReadAsShown(&window), 1);
}

// A loader closed while ferloimporter draws its pages (the current one and
// one a newer load gave up) ends them, and nothing they report reaches it.
TEST_F(FilePreviewWindowTest, ALoaderClosedWhilePagesAreDrawnEndsThemAndHearsNothing)
{
    makeFile(file(QStringLiteral("slow.pdf")), "%PDF-1.4\n");
    const QString importer = downloads + QStringLiteral("/slow-importer");
    makeFile(importer, "#!/bin/sh\nexec sleep 60\n");
    ASSERT_TRUE(QFile::setPermissions(importer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    auto loader = std::make_unique<ComVantorel_FerloFilePreviewLoader>(importer);
    int reports = 0;
    QObject::connect(loader.get(), &ComVantorel_FerloFilePreviewLoader::loaded, [&] { ++reports; });
    const auto running = [&] {
        const auto processes = loader->findChildren<QProcess*>();
        return std::count_if(processes.begin(), processes.end(),
                             [](const QProcess* process) { return process->state() == QProcess::Running; });
    };
    loader->load(file(QStringLiteral("slow.pdf")));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return running() == 1; }));
    reports = 0;
    // The second load's own content comes with its page process started.
    loader->load(file(QStringLiteral("slow.pdf")));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return reports == 1 && running() >= 1; }));
    reports = 0;
    loader.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
}

// Reveal asks the file manager on the bus to show the file's URI; without
// one it opens the folder that holds the file.
TEST_F(FilePreviewWindowTest, RevealReachesTheFileManagerWithTheFilesUri)
{
    makeFile(file(QStringLiteral("a #1 100%.txt")));
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    QDBusConnection client = bus.connect();
    UrlRecorder opened({QStringLiteral("file")});
    EXPECT_FALSE(ComVantorel_FerloFileRevealer::reveal(file(QStringLiteral("a #1 100%.txt")), client));
    EXPECT_EQ(opened.opened, (QList<QUrl>{QUrl::fromLocalFile(downloads)}));

    QDBusConnection server = bus.connect();
    RecordingFileManager fileManager;
    ASSERT_TRUE(server.registerObject(platform::FileManagerWindow::objectPath, &fileManager,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(platform::FileManagerWindow::service));
    EXPECT_TRUE(ComVantorel_FerloFileRevealer::reveal(file(QStringLiteral("a #1 100%.txt")), client));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !fileManager.records().isEmpty(); }));
    const QString uri = QUrl::fromLocalFile(file(QStringLiteral("a #1 100%.txt"))).toString(QUrl::FullyEncoded);
    EXPECT_EQ(fileManager.records(), QStringList{QStringLiteral("ShowItems ") + uri});
    EXPECT_EQ(opened.opened.size(), 1);
}
