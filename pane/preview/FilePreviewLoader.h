#pragma once

#include "pane/preview/FilePreviewContent.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>

class QProcess;

// Reads what the preview window shows, without ever opening the file with
// another program, running it or handing it over: images are decoded here
// within a size limit, a PDF's first page is drawn by ferloimporter in a
// process of its own under a time and output limit (a damaged document may
// crash that process, never the pane), text is read from the start only.
// Loading is asynchronous; a newer load() drops what an older one finds.
class ComVantorel_FerloFilePreviewLoader : public QObject {
    Q_OBJECT

public:
    // The largest picture decoded (width x height x 4 bytes).
    static constexpr qint64 maxPictureBytes = qint64(64) << 20;
    // The start of a text file that is shown.
    static constexpr qint64 maxTextBytes = 16 * 1024;
    // How long ferloimporter may draw a page (unless set otherwise), and how
    // much it may write.
    static constexpr int defaultPageTimeoutMs = 10000;
    static constexpr qint64 maxPageBytes = qint64(16) << 20;

    // `importerPath` is ferloimporter's path (empty: PDFs show as other files).
    explicit ComVantorel_FerloFilePreviewLoader(QString importerPath, QObject* parent = nullptr);
    ~ComVantorel_FerloFilePreviewLoader() override;

    void load(const QString& path);
    // A machine far slower than a desktop (an instrumented build under load)
    // gives ferloimporter longer; the next page drawn has this limit.
    void setPageTimeout(int milliseconds) { pageTimeoutMs_ = milliseconds; }

    // The content of a file that needs no helper process (for a PDF: its kind and size only).
    static ComVantorel_FerloFilePreviewContent readDirectly(const QString& path);
    static bool isPdf(const QString& path);

signals:
    void loaded(const ComVantorel_FerloFilePreviewContent& content);

private:
    void startPage(const QString& path, quint64 generation);
    void finishPage(QProcess* process, const QString& path, quint64 generation, bool timedOut);
    void deliver(ComVantorel_FerloFilePreviewContent content, quint64 generation);

    QString importerPath_;
    int pageTimeoutMs_ = defaultPageTimeoutMs;
    std::atomic<quint64> generation_{0};
    QPointer<QProcess> process_;
    QThreadPool pool_;
};
