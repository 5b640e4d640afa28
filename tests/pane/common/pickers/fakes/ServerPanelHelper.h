#pragma once

#include "model/actions/ServerData.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace fakes {

// A server's archive as the helper sends it; empty for none.
QByteArray archived(const std::shared_ptr<ComVantorel_FerloServerData>& chosen);

// Calls the pane's serverDataSelected from `bus`.
void answer(QDBusConnection bus, const QString& pane, const QByteArray& archive);

// The helper's server panel on a connection of its own: it answers with the
// queued server, cancels, quits (leaves the bus) or stays silent when asked.
class ServerPanelHelper : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    enum class Mode { Answer, Cancel, Quit, Silent };

    Mode mode = Mode::Answer;
    std::shared_ptr<ComVantorel_FerloServerData> chosen;
    QList<QByteArray> asked;
    QList<QStringList> completions;
    QDBusConnection bus{QString()};
    QString busName;

    // Takes `service` on a connection of its own, as the helper does.
    void join(const QString& service);
    void leave();

public slots:
    Q_SCRIPTABLE void runRemoteOpenPanelWithServer(const QByteArray& serverArchive, const QStringList& urls);
};

} // namespace fakes
