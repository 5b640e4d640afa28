#include "tests/support/widgets/WidgetTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

namespace ferlotest {

bool processEventsUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

XvfbRun runThisProgramUnderXvfb(const char* childVariable, const QString& gtestFilter, const QString& screen)
{
    XvfbRun run;
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        return run;
    run.available = true;
    QDir().mkpath(screensFolder());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    // The X platform's own libraries (D-Bus accessibility) keep allocations
    // until exit; the leak check belongs to the offscreen runs.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen,
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + gtestFilter});
    const bool finished = child.waitForFinished(120000);
    run.output = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        run.output.prepend(QStringLiteral("the copy under xvfb-run did not finish: "));
    run.succeeded = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

XvfbRun writeScreenshotsUnderXvfb(const char* childVariable, const QString& gtestFilter, const QStringList& paths,
                                  int minWidth)
{
    for (const QString& path : paths)
        QFile::remove(path);
    XvfbRun run = runThisProgramUnderXvfb(childVariable, gtestFilter);
    for (const QString& path : paths) {
        if (!run.succeeded)
            break;
        const QImage image(path);
        if (image.isNull() || image.width() < minWidth) {
            run.succeeded = false;
            run.output.prepend(path + (image.isNull() ? QStringLiteral(" was not written\n") : QStringLiteral(" is too narrow\n")));
        }
    }
    return run;
}

namespace {

void writeContactSheet(const QStringList& paths, const QString& title)
{
    if (paths.isEmpty())
        return;
    QFile index(QFileInfo(paths.front()).absolutePath() + QStringLiteral("/index.html"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString html = QStringLiteral("<!DOCTYPE html><meta charset=\"utf-8\"><title>%1</title>\n").arg(title);
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        html += QStringLiteral("<figure><img src=\"%1\" style=\"max-width:100%\"><figcaption>%1</figcaption></figure>\n")
                    .arg(name);
    }
    index.write(html.toUtf8());
}

} // namespace

QStringList writeScreenshotsAtScales(const char* childVariable, const QString& gtestFilter, const QStringList& scales,
                                     const std::function<QStringList(const QString& scale)>& pathsAt, int minWidth,
                                     const QString& title)
{
    const QByteArray formerScale = qgetenv("QT_SCALE_FACTOR");
    QStringList failures;
    QStringList all;
    for (const QString& scale : scales) {
        qputenv("QT_SCALE_FACTOR", scale.toLatin1());
        const QStringList paths = pathsAt(scale);
        for (const QString& path : paths)
            QFile::remove(path);
        const XvfbRun run = runThisProgramUnderXvfb(childVariable, gtestFilter, QStringLiteral("1920x1200x24"));
        if (!run.succeeded)
            failures.append(QStringLiteral("at scale ") + scale + QStringLiteral(": ") + run.output);
        for (const QString& path : paths)
            if (QImage(path).width() < minWidth * scale.toInt())
                failures.append(path + QStringLiteral(" is missing or too narrow"));
        all += paths;
    }
    if (formerScale.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", formerScale);
    writeContactSheet(all, title);
    return failures;
}

bool grabWindowToFile(QWidget* window, const QString& path)
{
    window->move(20, 20);
    window->show();
    window->raise();
    if (!processEventsUntil([window] { return window->windowHandle()->isExposed(); }))
        return false;
    // Without a window manager the window may stay inactive; both are drawn.
    window->activateWindow();
    processEventsUntil([window] { return window->isActiveWindow(); }, 2000);
    // Two passes of the event loop paint the exposed window.
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).save(path, "PNG");
}

QString screensFolder()
{
    return binaryDir() + QStringLiteral("/screens");
}

} // namespace ferlotest
