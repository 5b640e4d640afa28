/*
 * Writes each notification both to standard output and to the record file, leaving out the last
 * two arguments.
 */
#include "tests/support/fake_scheduler/FakeNotifier.h"

#include <QFile>

#include <cstdio>

FakeNotifier::FakeNotifier(QString recordPath, QObject* parent) : QObject(parent), recordPath_(std::move(recordPath)) {}

void FakeNotifier::postNotification(const QString& eventType, const QString& title, const QString& description,
                                    const QString& target, bool, const QString&)
{
    // One arg() call fills all four places in a single pass, so a "%1" inside a title stays as it
    // is.
    const QByteArray line =
        QStringLiteral("postNotification %1|%2|%3|%4").arg(eventType, title, description, target).toUtf8();
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    QFile file(recordPath_);
    if (!recordPath_.isEmpty() && file.open(QIODevice::Append))
        file.write(line + '\n');
}
