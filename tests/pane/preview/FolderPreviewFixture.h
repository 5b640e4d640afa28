#pragma once

#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"
#include "tests/worker/WorkerFixture.h"

#include "pane/preview/FilePreviewLoader.h"
#include "pane/preview/FilePreviewWindow.h"
#include "pane/preview/FolderPreviewDialog.h"
#include "pane/preview/FolderPreviewEvaluator.h"
#include "pane/preview/FolderPreviewModel.h"
#include "pane/preview/FolderPreviewSource.h"

#include "model/actions/ContinueAction.h"
#include "model/actions/RecurseAction.h"
#include "model/actions/Registration.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTreeView>

// A Downloads folder as a user has it: a PDF, a picture, a text and its
// duplicate download, an incomplete download, a hidden file, a script that
// would leave a marker file if it ever ran, and a project folder that a
// recursive rule enters. The real worker runs over it first, so the preview
// reads a database as the worker writes it.
class FolderPreviewFixture : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        ferloRegisterActionClasses();
        clock.setNow(platform::SystemClock().now());
        downloads = info->userDownloadsDirectory();
        ASSERT_FALSE(downloads.isEmpty());
        watch(downloads);
        marker = base + QStringLiteral("/ran-marker");
    }

    QString file(const QString& name) const { return downloads + QLatin1Char('/') + name; }

    void makeFixtureFiles()
    {
        makeFile(file(QStringLiteral("report.pdf")), pdfBytes());
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(file(QStringLiteral("photo.png"))));
        makeFile(file(QStringLiteral("notes.txt")), "Shopping list\nmilk\n");
        makeFile(file(QStringLiteral("notes (1).txt")), "Shopping list\nmilk\n");
        makeFile(file(QStringLiteral("movie.mp4.download")), "partial");
        makeFile(file(QStringLiteral(".hidden")), "secret");
        makeFile(file(QStringLiteral("run.sh")), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        ASSERT_TRUE(QFile::setPermissions(file(QStringLiteral("run.sh")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("Projects/Plans"))));
        makeFile(file(QStringLiteral("Projects/plan.txt")), "plan");
    }

    // A one-page PDF, 200 x 100 points, filled blue: poppler rebuilds the
    // missing cross-reference table.
    static QByteArray pdfBytes()
    {
        return "%PDF-1.4\n"
               "1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
               "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
               "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R/Resources<<>>>> endobj\n"
               "4 0 obj <</Length 27>> stream\n0 0 1 rg 0 0 200 100 re f\nendstream endobj\n"
               "trailer <</Root 1 0 R/Size 5>>\n%%EOF\n";
    }

    // A rule named `name` matching the file named `fileName`, with these actions.
    static ComVantorel_FerloRulePtr rule(const QString& name, const QString& fileName, platform::Array actions)
    {
        auto made = ComVantorel_FerloRule::initWithName(name);
        made->setCriteria(platform::Array{
            platform::Value(ruletest::leaf("displayName", ruletest::equalTo(), platform::Value(fileName)))});
        made->setActions(actions);
        return made;
    }
    static platform::Value continueAction()
    {
        return platform::Value(std::make_shared<ComVantorel_FerloContinueAction>());
    }
    static platform::Value recurseAction()
    {
        return platform::Value(std::make_shared<ComVantorel_FerloRecurseAction>());
    }

    // The preview of the watched folder as the pane opens it.
    std::unique_ptr<ComVantorel_FerloFolderPreviewDialog> openPreview()
    {
        ComVantorel_FerloRuleSet::flushRuleSets();
        auto dialog = std::make_unique<ComVantorel_FerloFolderPreviewDialog>(
            std::make_unique<ComVantorel_FerloFolderPreviewSource>(folder), QStringLiteral(FERLO_TEST_IMPORTER));
        return dialog;
    }
    static bool waitForResults(ComVantorel_FerloFolderPreviewDialog& dialog)
    {
        auto* model = dialog.previewModel();
        return ferlotest::processEventsUntil(
            [&] { return !dialog.isListing() && model->evaluatedCount() == model->rowCountTotal(); });
    }
    // Shows `path` in `window` and waits until it shows as `kind`. A page that
    // ferloimporter could not draw in the window's time (a loaded machine, an
    // instrumented build) is asked for again: only a page that cannot be drawn
    // at all, or a file shown as another kind, fails.
    static bool showAs(ComVantorel_FerloFilePreviewWindow& window, const QString& path,
                       ComVantorel_FerloFilePreviewContent::Kind kind)
    {
        const QString tooLong = QStringLiteral("Drawing the page took too long.");
        int shown = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&window, &ComVantorel_FerloFilePreviewWindow::contentShown, [&] { ++shown; });
        // A page that took the window too long on a busy machine is asked
        // for again, for as long as a generous deadline allows.
        window.loader().setPageTimeout(ferlotest::generousWaitMs / 4);
        bool done = false;
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done && elapsed.elapsed() < ferlotest::generousWaitMs) {
            shown = 0;
            window.showFile(path);
            const auto& content = window.content();
            if (!ferlotest::processEventsUntil(
                    [&] { return shown > 0 && content.path == path && (content.kind == kind || content.note == tooLong); },
                    ferlotest::generousWaitMs))
                break;
            done = content.kind == kind;
        }
        QObject::disconnect(counting);
        return done;
    }

    // The text of `column` in the row of the file named `name` (top level or below).
    static QString cell(ComVantorel_FerloFolderPreviewDialog& dialog, const QString& path, int column)
    {
        const QModelIndex index = dialog.previewModel()->indexForPath(path);
        return index.siblingAtColumn(column).data().toString();
    }

    // Adds a last error message to the stored record of `name`.
    void addStoredErrorMessage(const QString& name, const QString& message)
    {
        const QString path = ComVantorel_FerloCommon::dbPathForFolder(*folder);
        auto database = ComVantorel_FerloFileDB::initWithPath(folder->path(), path);
        ASSERT_TRUE(database);
        platform::Dictionary record = database->root().value(Keys::contents).toDictionary().value(name).toDictionary();
        record.setValue(Keys::lastErrorMessage, message);
        ASSERT_TRUE(database->writeToFile(path));
    }

    QString downloads;
    QString marker;
};
