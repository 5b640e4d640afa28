/*
 * Sends made-up drag enter, move, leave and drop events to a file drop view and checks which path
 * it judges, which action it answers and when it paints its highlight. The fixture's two blocks
 * append to `judged` and `dropped`, so a test can tell a path that was looked at from one that was
 * delivered. A drag starts with enter(), whose result is the view's answer, and drop() or a leave
 * event ends it.
 */
#include "pane/editor/FileDropView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace {

// A drop view with blocks that record what they were shown, and drags
// synthesised as the window system would deliver them.
class FileDropViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The highlight test's rectangle is worked out from this size.
        view.resize(120, 80);
        // Records the path before deciding on it, so a refused path is in `judged` too.
        view.setAcceptBlock([this](const QString& path) {
            judged.append(path);
            return path.endsWith(QStringLiteral(".ferlorules"));
        });
        view.setCompletionBlock([this](const QString& path) { dropped.append(path); });
        view.show();
    }

    // Text with "://" becomes a URL as it stands, anything else a local file URL, so one list can
    // mix remote and local entries. The caller owns the result.
    static QMimeData* files(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(path.contains(QStringLiteral("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }
    // The answer to a drag entering with `data`: the accepted action, or
    // Qt::IgnoreAction when refused.
    Qt::DropAction enter(const QMimeData* data, Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction)
    {
        QDragEnterEvent event(QPoint(10, 10), allowed, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
    // QApplication passes a drop on to the widget that accepted the last drag enter, so an
    // accepted enter() has to come first, or the expectation here fails.
    void drop(const QMimeData* data)
    {
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        EXPECT_TRUE(event.isAccepted());
    }

    ComVantorel_FerloFileDropView view;
    QStringList judged, dropped;
};

TEST_F(FileDropViewTest, ASeveralFileDragIsJudgedAndDroppedByItsFirstFileOnly)
{
    // The web address comes first but is no local file, so it is passed over without being judged.
    // The first local file is then the second entry, and the text file after it is not judged
    // either.
    std::unique_ptr<QMimeData> data(files({QStringLiteral("https://example.org/a.ferlorules"),
                                           QStringLiteral("/tmp/Desk.ferlorules"), QStringLiteral("/tmp/notes.txt")}));
    EXPECT_EQ(enter(data.get()), Qt::CopyAction);
    EXPECT_TRUE(view.isDragging());
    EXPECT_EQ(judged, QStringList{QStringLiteral("/tmp/Desk.ferlorules")});
    drop(data.get());
    EXPECT_FALSE(view.isDragging());
    EXPECT_EQ(dropped, QStringList{QStringLiteral("/tmp/Desk.ferlorules")});

    // The first file decides, even when a later one would be accepted.
    std::unique_ptr<QMimeData> mixed(files({QStringLiteral("/tmp/notes.txt"), QStringLiteral("/tmp/Desk.ferlorules")}));
    EXPECT_EQ(enter(mixed.get()), Qt::IgnoreAction);
    EXPECT_FALSE(view.isDragging());
}

TEST_F(FileDropViewTest, WithoutAnAcceptBlockNothingHighlightsOrCanBeDropped)
{
    view.setAcceptBlock(nullptr);
    std::unique_ptr<QMimeData> data(files({QStringLiteral("/tmp/Desk.ferlorules")}));
    EXPECT_EQ(enter(data.get()), Qt::IgnoreAction);
    QDragMoveEvent move(QPoint(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_FALSE(view.isDragging());

    // Without file names there is nothing to judge either.
    QMimeData text;
    // A path given as plain text carries no URLs. The accept block set next says yes to
    // everything, so the refusal can come only from the missing file names.
    text.setText(QStringLiteral("/tmp/Desk.ferlorules"));
    view.setAcceptBlock([](const QString&) { return true; });
    EXPECT_EQ(enter(&text), Qt::IgnoreAction);
}

TEST_F(FileDropViewTest, ASourceThatDoesNotAllowCopyingGetsTheActionItProposed)
{
    std::unique_ptr<QMimeData> data(files({QStringLiteral("/tmp/Desk.ferlorules")}));
    // Copying is not among the allowed actions here, so the view takes what the event proposes:
    // with no modifier key held that is moving, and linking when nothing else is allowed. In the
    // last case copying is allowed again and wins.
    EXPECT_EQ(enter(data.get(), Qt::MoveAction | Qt::LinkAction), Qt::MoveAction);
    EXPECT_EQ(enter(data.get(), Qt::LinkAction), Qt::LinkAction);
    EXPECT_EQ(enter(data.get(), Qt::LinkAction | Qt::CopyAction), Qt::CopyAction);
}

TEST_F(FileDropViewTest, TheHighlightBoxIsDrawnInsideTheInsetsOnlyWhileADragIsOver)
{
    EXPECT_EQ(view.dragBoxInsets(), QMarginsF(5, 5, 5, 5));
    view.setDragBoxInsets(QMarginsF(5, 3, 5, 5));
    // The 120 by 80 view less 5 + 5 across and 3 + 5 down leaves 110 by 72.
    EXPECT_EQ(view.dragBoxRect(), QRectF(5, 3, 110, 72));
    QPalette palette = view.palette();
    palette.setColor(QPalette::Highlight, QColor(255, 0, 0));
    view.setPalette(palette);
    // A loose test for red, so that blended pixels along the line still count.
    const auto isRed = [](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 80; };
    const auto redPixels = [this, isRed] {
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += isRed(image.pixel(x, y));
        return count;
    };
    EXPECT_EQ(redPixels(), 0);
    std::unique_ptr<QMimeData> data(files({QStringLiteral("/tmp/Desk.ferlorules")}));
    enter(data.get());
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A line one pixel wide around a 110 by 72 box covers about 360 pixels, so 100 leaves ample
    // room for blending.
    EXPECT_GT(redPixels(), 100);
    // The line runs along the box (left edge at x 5, top at y 3), not inside it.
    EXPECT_TRUE(isRed(image.pixel(5, 40)));
    // Halfway along the top edge; the next two points are the middle of the box and the margin to
    // its left.
    EXPECT_TRUE(isRed(image.pixel(60, 3)));
    EXPECT_FALSE(isRed(image.pixel(60, 40)));
    EXPECT_FALSE(isRed(image.pixel(1, 40)));

    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.isDragging());
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(FileDropViewTest, WithoutACompletionBlockADropIsTakenAndIgnored)
{
    // drop() itself expects the event to be accepted, so this also checks that the view takes the
    // drop with nobody to hand it to.
    view.setCompletionBlock(nullptr);
    std::unique_ptr<QMimeData> data(files({QStringLiteral("/tmp/Desk.ferlorules")}));
    enter(data.get());
    drop(data.get());
    EXPECT_FALSE(view.isDragging());
    EXPECT_TRUE(dropped.isEmpty());
}

} // namespace
