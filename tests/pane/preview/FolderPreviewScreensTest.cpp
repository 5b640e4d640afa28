/*
 * Draws the folder preview and the file preview window with prepared content and saves each as a
 * PNG. The first test runs the worker over the fixture's files, adds an error and file marks, then
 * opens the dialog on that state. The second leads one window through four files, one for each
 * kind of content. Both wait for the content to arrive before they grab a picture, as it is loaded
 * while events are processed.
 */
#include "tests/pane/preview/FolderPreviewFixture.h"

#include "pane/preview/FilePreviewWindow.h"
#include "platform/files/FileAnnotations.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSortFilterProxyModel>

using Content = ComVantorel_FerloFilePreviewContent;

// Pictures of the folder preview and of the preview window for each kind of
// file, written to <build>/screens/preview for people to look at; the Xvfb
// run of this program ("screens" label) draws them as a desktop would.
class FolderPreviewScreensTest : public FolderPreviewFixture {
protected:
    static QString shotPath(const QString& name)
    {
        // The folder is made on each call, so either test can run alone.
        const QString folder = ferlotest::screensFolder() + QStringLiteral("/preview");
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder + QLatin1Char('/') + name + QStringLiteral(".png");
    }
};

TEST_F(FolderPreviewScreensTest, FolderPreviewWithErrorsAnExpandedFolderAndTheStatusBar)
{
    makeFixtureFiles();
    saveRules({countingRule(QStringLiteral("notes.txt"), QStringLiteral("Notes")),
               countingRule(QStringLiteral("photo.png"), QStringLiteral("Pictures"),
                            platform::Dictionary{{QStringLiteral("fail"), true}}),
               rule(QStringLiteral("Descend into projects"), QStringLiteral("Projects"), {recurseAction()}),
               countingRule(QStringLiteral("plan.txt"), QStringLiteral("Plans"))});
    ASSERT_TRUE(runWorker(true));
    // Edits the database the worker has just written, so it must follow runWorker and come before
    // openPreview, which starts from the stored state.
    addStoredErrorMessage(QStringLiteral("photo.png"), QStringLiteral("The disk is full."));
    // Marks as a user gives them: tags and a colour label beside the names.
    platform::Error error;
    ASSERT_TRUE(platform::FileAnnotations::setTags(file(QStringLiteral("notes.txt")), {"Shopping", "Home"}, &error));
    ASSERT_TRUE(platform::FileAnnotations::setLabel(file(QStringLiteral("notes.txt")), 6, &error));
    ASSERT_TRUE(platform::FileAnnotations::setLabel(file(QStringLiteral("report.pdf")), 2, &error));
    const auto dialog = openPreview();
    dialog->resize(820, 480);
    dialog->show();
    ASSERT_TRUE(waitForResults(*dialog));
    // The view shows a proxy model, while indexForPath answers in the preview model's own indexes.
    // Without mapFromSource, expand would get an index of the wrong model. The cast is unchecked
    // and relies on the outline's model being a QSortFilterProxyModel.
    auto* proxy = static_cast<QSortFilterProxyModel*>(dialog->outline()->model());
    dialog->outline()->expand(proxy->mapFromSource(dialog->previewModel()->indexForPath(file(QStringLiteral("Projects")))));
    // An expanded folder can add rows that have no result yet, so the evaluated count must reach
    // the row total again before the picture is taken.
    ASSERT_TRUE(waitForResults(*dialog));
    dialog->toggleStatusBar();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ferlotest::grabWindowToFile(dialog.get(), shotPath(QStringLiteral("folder-preview"))));
}

TEST_F(FolderPreviewScreensTest, PreviewWindowForEachKind)
{
    makeFixtureFiles();
    // 2048 zero bytes, neither picture, PDF nor readable text, so the window falls back to
    // Kind::other.
    makeFile(file(QStringLiteral("archive.bin")), QByteArray(2048, '\0'));
    ComVantorel_FerloFilePreviewWindow window(QStringLiteral(FERLO_TEST_IMPORTER));
    const struct {
        const char* name;
        const char* shot;
        Content::Kind kind;
    } kinds[] = {{"photo.png", "preview-image", Content::Kind::image},
                 {"report.pdf", "preview-pdf", Content::Kind::pdfPage},
                 {"notes.txt", "preview-text", Content::Kind::text},
                 {"archive.bin", "preview-other", Content::Kind::other}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A kind that never shows ends the test here, with the window's note as the reason; a
        // failed grab below is only recorded and the next kind still gets its turn.
        ASSERT_TRUE(showAs(window, file(QString::fromUtf8(kind.name)), kind.kind)) << window.content().note.toStdString();
        EXPECT_TRUE(ferlotest::grabWindowToFile(&window, shotPath(QString::fromUtf8(kind.shot))));
    }
}
