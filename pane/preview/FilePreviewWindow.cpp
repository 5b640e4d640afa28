/*
 * Shows one file at a time in a stack of three pages: picture, text and summary. showFile() puts
 * up the summary at once with what needs no reading, then starts the loader, and showContent()
 * picks the page by the kind of each result. path_ is set before loading starts, so a result for
 * another file is ignored. content_ changes only with an accepted result and until then still
 * describes the previous one.
 */
#include "pane/preview/FilePreviewWindow.h"

#include "pane/preview/FilePreviewLoader.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

using Window = ComVantorel_FerloFilePreviewWindow;
using Content = ComVantorel_FerloFilePreviewContent;

Window::ComVantorel_FerloFilePreviewWindow(const QString& importerPath, QWidget* parent)
    : QWidget(parent, Qt::Tool), loader_(new ComVantorel_FerloFilePreviewLoader(importerPath, this)),
      pages_(new QStackedWidget()), picture_(new QLabel()), text_(new QPlainTextEdit()), icon_(new QLabel()),
      summary_(new QLabel())
{
    setObjectName(QStringLiteral("FerloFilePreview"));
    setAccessibleName(tr("File preview"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setAccessibleName(tr("Picture"));
    text_->setReadOnly(true);
    text_->setAccessibleName(tr("Text"));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* other = new QWidget();
    auto* otherLayout = new QVBoxLayout(other);
    icon_->setAlignment(Qt::AlignCenter);
    summary_->setAlignment(Qt::AlignCenter);
    summary_->setWordWrap(true);
    otherLayout->addStretch();
    otherLayout->addWidget(icon_);
    otherLayout->addWidget(summary_);
    otherLayout->addStretch();
    // The order of these calls fixes the page numbers used below: 0 for the picture, 1 for the
    // text, 2 for the summary.
    pages_->addWidget(picture_);
    pages_->addWidget(text_);
    pages_->addWidget(other);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    resize(560, 480);
    connect(loader_, &ComVantorel_FerloFilePreviewLoader::loaded, this, &Window::showContent);
}

void Window::showFile(const QString& path)
{
    path_ = path;
    setWindowTitle(QFileInfo(path).fileName());
    Content placeholder;
    placeholder.path = path;
    // The placeholder has no kind name, size -1 and no note, so only the icon and the file name
    // appear.
    showSummary(placeholder);
    loader_->load(path);
}

void Window::showSummary(const Content& content)
{
    const QFileInfo info(content.path);
    icon_->setPixmap(QFileIconProvider().icon(info).pixmap(64, 64));
    QStringList lines{info.fileName()};
    if (!content.kindName.isEmpty())
        lines.append(content.kindName);
    if (content.size >= 0)
        lines.append(QLocale().formattedDataSize(content.size));
    if (!content.note.isEmpty())
        lines.append(content.note);
    summary_->setText(lines.join(QLatin1Char('\n')));
    pages_->setCurrentIndex(2);
}

void Window::showContent(const Content& content)
{
    if (content.path != path_)
        return;
    content_ = content;
    switch (content.kind) {
    case Content::Kind::image:
    case Content::Kind::pdfPage: {
        // Before the stack has a size, 520 x 440 stands in for it. A 1600 x 1200 picture then
        // becomes 520 x 390, while one that fits both ways keeps its size.
        const QSize room = pages_->size().isEmpty() ? QSize(520, 440) : pages_->size();
        const QPixmap pixmap = QPixmap::fromImage(content.picture);
        picture_->setPixmap(pixmap.size().width() > room.width() || pixmap.size().height() > room.height()
                                ? pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                : pixmap);
        pages_->setCurrentIndex(0);
        break;
    }
    case Content::Kind::text:
        text_->setPlainText(content.text);
        pages_->setCurrentIndex(1);
        break;
    case Content::Kind::other:
        showSummary(content);
        break;
    }
    emit contentShown();
}

void Window::keyPressEvent(QKeyEvent* event)
{
    // Space is only announced, as the owner decides what toggling means; Escape hides the window
    // right here.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit toggleRequested();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
