#pragma once

#include "pane/preview/FilePreviewContent.h"

#include <QWidget>

class ComVantorel_FerloFilePreviewLoader;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// The preview window of the folder preview: a picture, the start of a text,
// or the file's icon, kind and size. It only ever reads the file (see
// ComVantorel_FerloFilePreviewLoader); Escape or Space close it.
class ComVantorel_FerloFilePreviewWindow : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloFilePreviewWindow(const QString& importerPath, QWidget* parent = nullptr);

    // Shows `path`; what is slow to read follows when it is ready.
    void showFile(const QString& path);
    const QString& path() const { return path_; }
    // What the window shows now (for tests and screenshots).
    const ComVantorel_FerloFilePreviewContent& content() const { return content_; }
    ComVantorel_FerloFilePreviewLoader& loader() { return *loader_; }

signals:
    // The content of the file now shown has been put on screen.
    void contentShown();
    // Space was pressed: the owner toggles the window.
    void toggleRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showContent(const ComVantorel_FerloFilePreviewContent& content);
    void showSummary(const ComVantorel_FerloFilePreviewContent& content);

    ComVantorel_FerloFilePreviewLoader* loader_;
    QStackedWidget* pages_;
    QLabel* picture_;
    QPlainTextEdit* text_;
    QLabel* icon_;
    QLabel* summary_;
    QString path_;
    ComVantorel_FerloFilePreviewContent content_;
};
