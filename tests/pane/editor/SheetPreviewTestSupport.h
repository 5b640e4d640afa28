/*
 * Gives a test control over when the preview evaluates. SetUp writes the files and opens a rule,
 * and openOn replaces the evaluator's delay with one that ends only when the test calls fire on
 * it. A test then typically edits or drops something, fires the delay and waits with
 * waitForEvaluation or waitForMessage, which process events until their condition holds.
 * installTextTool changes a bundle setting that outlives the fixture, so TearDown resets it.
 */
#pragma once

// The fixture of the tests of the rule editor's preview mode on real
// widgets: a folder "Inbox" with report.pdf and notes.txt (and outside.pdf
// beside it), the sheet open on a rule of that folder, and the wait after
// edits ended by the test itself.

#include "tests/pane/editor/RuleSheetTestSupport.h"
#include "tests/pane/editor/preview/ManualPreviewDelay.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "pane/editor/FileDropView.h"
#include "pane/editor/preview/RuleRowPreviewController.h"
#include "pane/editor/preview/SheetPreview.h"
#include "platform/core/PropertyList.h"
#include "platform/system/Bundle.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>

namespace sheettest {

using Popover = ComVantorel_FerloRuleRowPreviewController;

class RuleSheetPreviewTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        ASSERT_TRUE(root.isValid());
        inbox = root.filePath(QStringLiteral("Inbox"));
        ASSERT_TRUE(QDir().mkpath(inbox));
        for (const QString& name : {QStringLiteral("Inbox/report.pdf"), QStringLiteral("Inbox/notes.txt"),
                                    QStringLiteral("outside.pdf")}) {
            QFile file(root.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        folder = ComVantorel_FerloFolder::folderWithPath(inbox);
        ASSERT_TRUE(folder);
        // This condition fits report.pdf and not notes.txt; outside.pdf fits by name but lies
        // outside the folder.
        openOn(ruleWith(QStringLiteral("Reports"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                        {actionNamed(QStringLiteral("color"), 2)}));
    }
    // Can be called again within a test to change the rule: it cancels the open sheet first and
    // installs a new delay, so a pointer saved from the earlier `delay` must not be used
    // afterwards.
    void openOn(const RulePtr& rule)
    {
        editor.cancelRuleSheet();
        settle();
        editor.runForWindow(window.get(), folder, rule, [](const RulePtr&) {});
        ASSERT_TRUE(editor.ruleSheet());
        sheet().show();
        auto manual = std::make_unique<ManualPreviewDelay>();
        // The raw pointer is taken before the move, which leaves `manual` null; from then on the
        // evaluator owns the object.
        delay = manual.get();
        preview().evaluator().setDelay(std::move(manual));
    }
    void TearDown() override
    {
        SheetTest::TearDown();
        // The bundle is set through a static call and would otherwise still point into this test's
        // temporary directory when the next test runs.
        ComVantorel_FerloCommon::setFerloBundle(std::nullopt);
    }
    void writeScreenshots();
    // Runs the pane from a bundle whose text tool ("ferloimporter", which
    // reads PDF documents) is a shell script of `body`.
    void installTextTool(const QByteArray& body)
    {
        const QString pane = root.filePath(QStringLiteral("Ferlo.prefPane"));
        const QString tool = pane + QStringLiteral("/Contents/bin/ferloimporter");
        ASSERT_TRUE(QDir().mkpath(pane + QStringLiteral("/Contents/bin")));
        QFile info(pane + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(platform::PropertyList::write(
            platform::Dictionary{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.vantorel.Ferlo")}},
            platform::PropertyListFormat::Xml));
        // Closing flushes the property list to disk before bundleWithPath reads the directory
        // below.
        info.close();
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body);
        script.close();
        // A newly written file is not executable, so the owner's execute bit is set for the script
        // to be run as a program.
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        platform::Error error;
        const std::optional<platform::Bundle> bundle = platform::Bundle::bundleWithPath(pane, &error);
        ASSERT_TRUE(bundle) << error.toString().toStdString();
        ComVantorel_FerloCommon::setFerloBundle(bundle);
        // Confirms that the importer is now looked up inside the new bundle, so a test cannot go
        // on with another tool by mistake.
        ASSERT_EQ(ComVantorel_FerloCommon::importerPath(), tool);
    }

    ComVantorel_FerloSheetPreview& preview() { return *editor.preview(); }
    // Needs at least one condition row, as front() on an empty list is undefined; the rule opened
    // in SetUp has one.
    QToolButton* rowButton() { return conditionRows().front()->rowView()->previewButton(); }

    void drop(const QString& path)
    {
        auto* view = sheet().findChild<ComVantorel_FerloFileDropView*>(QStringLiteral("previewDrop"));
        ASSERT_TRUE(view);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // A drop follows a drag enter in Qt, so both events are sent in that order. sendEvent
        // delivers them before it returns, which lets the mime data live on the stack.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    bool waitForMessage(const QString& text)
    {
        return ferlotest::processEventsUntil([&] { return preview().message()->text() == text; });
    }
    // The evaluation last asked for has been shown.
    bool waitForEvaluation()
    {
        auto& evaluator = preview().evaluator();
        // Both numbers are read again on each check, so an evaluation requested during the wait
        // extends it until the newer result arrives.
        return ferlotest::processEventsUntil([&] { return evaluator.lastResult().generation == evaluator.generation(); });
    }
    // Gives the first visible line edit of the row, or null if there is none. isVisible also
    // depends on the parents, so this relies on the sheet having been shown by openOn.
    QLineEdit* valueField(Row* row)
    {
        for (QLineEdit* candidate : row->rowView()->findChildren<QLineEdit*>())
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    Popover* openPopover(QToolButton* button)
    {
        button->click();
        Popover* popover = preview().popoverOf(button);
        // Null stands both for a button without a popover and for one that did not open in time.
        return popover && ferlotest::processEventsUntil([&] { return popover->isOpen(); }) ? popover : nullptr;
    }
    // Resolves symbolic links, for comparing paths when the temporary directory is reached through
    // one; a path that does not exist gives an empty string.
    static QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

    QTemporaryDir root;
    QString inbox;
    ComVantorel_FerloFolder::Ptr folder;
    // Not owned; valid only while the evaluator keeps the delay installed by the last openOn.
    ManualPreviewDelay* delay = nullptr;
};

} // namespace sheettest
