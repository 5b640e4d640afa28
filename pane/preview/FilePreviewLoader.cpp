/*
 * Reads a file's preview on a pool thread and reports it through loaded(). load() raises
 * generation_ and queues readDirectly(); the result is posted back to the loader's own thread,
 * where a PDF also starts a helper process whose output finishPage() turns into a picture. Each
 * result carries the generation it was made for, and deliver() drops it once a newer load() has
 * begun. One PDF can therefore be reported twice, with its kind and size and with its page or a
 * note.
 */
#include "pane/preview/FilePreviewLoader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

using Loader = ComVantorel_FerloFilePreviewLoader;
using Content = ComVantorel_FerloFilePreviewContent;

namespace {

// Decodes only pictures whose size is known and within the limit, scaled
// down to a preview's size before decoding where the format allows it.
bool readPicture(QImageReader& reader, QImage* picture, QString* note)
{
    const QSize size = reader.size();
    // The product is taken in 64 bits, where int could overflow. At 4 bytes a pixel, 4096 x 4096
    // is exactly the limit and passes, while 4097 x 4096 is refused, as is a picture whose size
    // the format does not tell.
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > Loader::maxPictureBytes) {
        *note = ComVantorel_FerloFilePreviewLoader::tr("The picture is too large to preview.");
        return false;
    }
    // A picture of 3200 x 2400 is read at 1600 x 1200; one that fits is not enlarged.
    if (size.width() > 1600 || size.height() > 1600)
        reader.setScaledSize(size.scaled(1600, 1600, Qt::KeepAspectRatio));
    if (!reader.read(picture)) {
        *note = reader.errorString();
        return false;
    }
    return true;
}

// Text is shown when its start holds no NUL byte and decodes as UTF-8.
bool readText(const QString& path, QString* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(Loader::maxTextBytes);
    if (head.contains('\0'))
        return false;
    QStringDecoder decoder(QStringConverter::Utf8);
    *text = decoder(head);
    // A head of the full 16384 bytes may end inside a multi-byte character, so decoding errors do
    // not count then; in a shorter one they rule text out.
    return !decoder.hasError() || head.size() == Loader::maxTextBytes;
}

} // namespace

Loader::ComVantorel_FerloFilePreviewLoader(QString importerPath, QObject* parent)
    : QObject(parent), importerPath_(std::move(importerPath))
{
    pool_.setMaxThreadCount(1);
}

Loader::~ComVantorel_FerloFilePreviewLoader()
{
    ++generation_;
    // A page process still running (the current one, or one a newer load
    // killed that has not ended yet) is waited for as it is destroyed with
    // this loader, and reports its end then: by then this loader is gone, so
    // its reports are cut off first.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect();
        process->kill();
    }
    pool_.clear();
    // A read under way uses this object, so it has to end before the members go; clear() has
    // already taken out those not begun.
    pool_.waitForDone();
}

bool Loader::isPdf(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path).inherits(QStringLiteral("application/pdf"));
}

Content Loader::readDirectly(const QString& path)
{
    Content content;
    content.path = path;
    const QFileInfo info(path);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    content.kindName = type.comment();
    content.size = info.isFile() ? info.size() : -1;
    // A PDF stops here as Kind::other. What is not a regular file keeps the size -1, by which
    // load() knows that there is no page to draw.
    if (!info.isFile() || type.inherits(QStringLiteral("application/pdf")))
        return content;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // An image type that no reader supports falls through and is still shown as text if its type
    // inherits text/plain.
    if (type.name().startsWith(QLatin1String("image/")) && reader.canRead()) {
        if (readPicture(reader, &content.picture, &content.note))
            content.kind = Content::Kind::image;
        return content;
    }
    if (type.inherits(QStringLiteral("text/plain")) && readText(path, &content.text))
        content.kind = Content::Kind::text;
    return content;
}

void Loader::load(const QString& path)
{
    const quint64 generation = ++generation_;
    // The killed process still reports its end later, but with its old generation, so nothing of
    // it is delivered.
    if (process_)
        process_->kill();
    pool_.start([this, path, generation] {
        Content content = readDirectly(path);
        const bool pdf = content.size >= 0 && isPdf(path);
        QMetaObject::invokeMethod(this, [this, content = std::move(content), generation, pdf, path]() mutable {
            // Checking the generation here as well keeps an outdated load from starting a process
            // at all.
            if (pdf && !importerPath_.isEmpty() && generation == generation_.load())
                startPage(path, generation);
            deliver(std::move(content), generation);
        }, Qt::QueuedConnection);
    });
}

void Loader::startPage(const QString& path, quint64 generation)
{
    auto* process = new QProcess(this);
    process_ = process;
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The timer is the process's child and goes with it, so it cannot fire for a process that has
    // been deleted.
    auto* timer = new QTimer(process);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, process, [this, process, path, generation] {
        finishPage(process, path, generation, true);
    });
    connect(process, &QProcess::readyReadStandardOutput, process, [process] {
        if (process->bytesAvailable() > maxPageBytes)
            process->kill();
    });
    connect(process, &QProcess::finished, process, [this, process, path, generation] {
        finishPage(process, path, generation, false);
    });
    // A process that failed to start does not emit finished(), so it is ended here; a crash does
    // emit it and is left to that handler.
    connect(process, &QProcess::errorOccurred, process, [this, process, path, generation](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finishPage(process, path, generation, false);
    });
    timer->start(pageTimeoutMs_);
    process->start(importerPath_, {QStringLiteral("--first-page"), path});
}

void Loader::finishPage(QProcess* process, const QString& path, quint64 generation, bool timedOut)
{
    // A timeout kills the process, which then emits finished() too. The property lets only the
    // first of these calls report.
    if (process->property("finished").toBool())
        return;
    process->setProperty("finished", true);
    if (timedOut)
        process->kill();
    QByteArray page = process->bytesAvailable() <= maxPageBytes ? process->readAllStandardOutput() : QByteArray();
    const bool succeeded = !timedOut && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    Content content;
    content.path = path;
    const QFileInfo info(path);
    content.kindName = QMimeDatabase().mimeTypeForFile(info).comment();
    content.size = info.size();
    QBuffer buffer(&page);
    QImageReader reader(&buffer, "ppm");
    if (succeeded && readPicture(reader, &content.picture, &content.note))
        content.kind = Content::Kind::pdfPage;
    else
        content.note = timedOut ? tr("Drawing the page took too long.") : tr("The page could not be drawn.");
    deliver(std::move(content), generation);
}

void Loader::deliver(Content content, quint64 generation)
{
    if (generation == generation_.load())
        emit loaded(content);
}
