#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Records what it is sent; records() answers the lines so far. Calls from one
// connection arrive in order, so a test that asks records() after a one-way
// call on the same connection sees that call.
class PeerRecorder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    QStringList records() const { return records_; }

protected:
    void record(const QString& line) { records_.append(line); }

private:
    QStringList records_;
};
