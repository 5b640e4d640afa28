// The helper's server panel as a program the bus starts (D-Bus activation):
// it takes the scheduler's name on the bus that started it, and answers the
// first request for the server panel with the server of --answer (a URL, or
// "cancel"), writing "asked <number of completion URLs>" to --record; then
// it ends. It also ends when its bus goes away.
#include "tests/pane/common/pickers/fakes/ServerPanelHelper.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class AnsweringHelper : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    QDBusConnection bus{QString()};
    QString answer;
    QString record;

public slots:
    Q_SCRIPTABLE void runRemoteOpenPanelWithServer(const QByteArray&, const QStringList& urls)
    {
        // Written and closed before the answer, which the test waits for.
        {
            QFile out(record);
            if (out.open(QIODevice::Append))
                out.write(QStringLiteral("asked %1\n").arg(urls.size()).toUtf8());
        }
        using Interface = ComVantorel_FerloHelper::RemoteOpenPanel;
        QDBusMessage call = QDBusMessage::createMethodCall(message().service(), Interface::callbackPath,
                                                           Interface::callbackInterface, Interface::serverDataSelected);
        call << (answer == QLatin1String("cancel")
                     ? QByteArray()
                     : fakes::archived(ComVantorel_FerloServerData::serverDataWithURL(QUrl(answer))));
        // Waits for the pane to take it, so that the answer is there before the name goes.
        bus.call(call, QDBus::Block, 10000);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ComVantorel_FerloServerData::registerClass();
    AnsweringHelper helper;
    const QStringList arguments = application.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--answer"))
            helper.answer = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--record"))
            helper.record = arguments[i + 1];
    }
    const QByteArray starter = qgetenv("DBUS_STARTER_ADDRESS");
    helper.bus = starter.isEmpty() ? QDBusConnection::sessionBus()
                                   : QDBusConnection::connectToBus(QString::fromUtf8(starter), QStringLiteral("starter"));
    if (!helper.bus.registerObject(ComVantorel_FerloCommon::helperObjectPath,
                                   ComVantorel_FerloCommon::helperInterfaceName, &helper,
                                   QDBusConnection::ExportScriptableSlots)
        || !helper.bus.registerService(ComVantorel_FerloCommon::schedulerServerName)) {
        std::fprintf(stderr, "fake_server_panel_helper: cannot take the scheduler's name\n");
        return 2;
    }
    // A bus that went away sends no word: it is looked at now and then.
    QTimer alive;
    QObject::connect(&alive, &QTimer::timeout, &application, [&helper] {
        if (!helper.bus.isConnected())
            QCoreApplication::quit();
    });
    alive.start(500);
    return application.exec();
}

#include "ServerPanelHelperMain.moc"
