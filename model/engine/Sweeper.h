#pragma once

#include "model/engine/AppSweepEntry.h"
#include "platform/core/Error.h"
#include "platform/ipc/DBusProxy.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// The interface as string literals, for the Q_CLASSINFO lines of a server
// object ("D-Bus Interface" and "D-Bus Introspection"), which take nothing
// else, and for code that must not link the model (the tests' fake server).
#define FERLO_SWEEPER_INTERFACE "com.vantorel.FerloSweeper"
#define FERLO_SWEEPER_SERVICE "com.vantorel.FerloSweeper"
#define FERLO_SWEEPER_OBJECT_PATH "/com/vantorel/FerloSweeper"
#define FERLO_SWEEPER_INTROSPECTION                                                                  \
    "  <interface name=\"com.vantorel.FerloSweeper\">\n"                                             \
    "    <method name=\"uninstallSupportFiles\">\n"                                                  \
    "      <arg name=\"entries\" type=\"av\" direction=\"in\"/>\n"                                 \
    "      <arg name=\"file\" type=\"s\" direction=\"in\"/>\n"                                     \
    "      <arg name=\"displayName\" type=\"s\" direction=\"in\"/>\n"                              \
    "      <arg name=\"iconData\" type=\"ay\" direction=\"in\"/>\n"                                \
    "      <arg name=\"directory\" type=\"s\" direction=\"in\"/>\n"                                \
    "      <arg name=\"user\" type=\"s\" direction=\"in\"/>\n"                                     \
    "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"              \
    "    </method>\n"                                                                               \
    "    <method name=\"reinstallSupportFiles\">\n"                                                  \
    "      <arg name=\"directory\" type=\"s\" direction=\"in\"/>\n"                                \
    "      <arg name=\"application\" type=\"s\" direction=\"in\"/>\n"                              \
    "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"              \
    "    </method>\n"                                                                               \
    "  </interface>\n"

// The helper's app-sweep server as the worker reaches it and the helper
// serves it: bus name "com.vantorel.FerloSweeper", object
// "/com/vantorel/FerloSweeper", interface "com.vantorel.FerloSweeper", with
// two one-way methods (no reply is asked for or awaited):
//
//   uninstallSupportFiles(av entries, s file, s displayName, ay iconData,
//                         s directory, s user)
//       entries: each an a{sv} of ComVantorel_FerloAppSweepEntry::toWire;
//       iconData: empty for none
//   reinstallSupportFiles(s directory, s application)
//
// This one file is the definition both sides use: the worker encodes with
// the send functions, and the helper's server object declares slots of
// exactly these D-Bus types, names the interface with the two macros below,
// and reads the arguments with the decode functions, which treat them as
// hostile input. A server object looks like this:
//
//   class Sweeper : public QObject {
//       Q_OBJECT
//       Q_CLASSINFO("D-Bus Interface", FERLO_SWEEPER_INTERFACE)
//       Q_CLASSINFO("D-Bus Introspection", FERLO_SWEEPER_INTROSPECTION)
//   public slots:
//       Q_NOREPLY void uninstallSupportFiles(const QVariantList& entries, const QString& file,
//                                            const QString& displayName, const QByteArray& iconData,
//                                            const QString& directory, const QString& user);
//       Q_NOREPLY void reinstallSupportFiles(const QString& directory, const QString& application);
//   };
class ComVantorel_FerloSweeper {
public:
    ComVantorel_FerloSweeper() = delete;

    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;
    static const QString uninstallMethod; // "uninstallSupportFiles"
    static const QString reinstallMethod; // "reinstallSupportFiles"
    // FERLO_SWEEPER_INTROSPECTION, for code that wants it as a value.
    static const char introspection[];

    // A sent call waits for nothing; this bounds only the queueing.
    static constexpr int sendTimeoutMs = 5000;
    // The most entries and the largest icon one call may carry.
    static constexpr qsizetype maxEntries = 100000;
    static constexpr qsizetype maxIconBytes = 256 * 1024;
    static constexpr qsizetype maxTextLength = 4096;

    struct UninstallRequest {
        QList<FerloAppSweepEntryPtr> entries;
        QString file;        // the trashed software's path, or its file name
        QString displayName;
        QByteArray iconData; // empty: none
        QString directory;   // where the helper moves the chosen entries
        QString user;        // the short name of the user who trashed it
    };
    struct ReinstallRequest {
        QString directory;   // the support-files folder in the Trash
        QString application; // the path of the installed application
    };

    // A proxy for the server on ComVantorel_FerloCommon::busConnection(), or
    // none when nobody owns the name (the helper is not running). Looked up
    // afresh on each call, so a helper started later is found.
    static std::optional<platform::DBusProxy> proxy();

    // The arguments of each method, in order.
    static QVariantList uninstallArguments(const UninstallRequest& request);
    static QVariantList reinstallArguments(const ReinstallRequest& request);

    // One-way sends through `proxy`; false when the message could not be
    // queued (or an entry could not be encoded). An icon over maxIconBytes
    // is left out rather than sent.
    static bool sendUninstall(const platform::DBusProxy& proxy, const UninstallRequest& request,
                              platform::Error* error = nullptr);
    static bool sendReinstall(const platform::DBusProxy& proxy, const ReinstallRequest& request,
                              platform::Error* error = nullptr);

    // Reads what a server slot received. Fails, answering nothing, on a
    // wrong count or type of arguments, an entry that does not decode,
    // too many entries, an oversized icon, or a text over maxTextLength or
    // holding NUL; directory and application paths must be absolute.
    static std::optional<UninstallRequest> decodeUninstall(const QVariantList& arguments,
                                                           platform::Error* error = nullptr);
    static std::optional<ReinstallRequest> decodeReinstall(const QVariantList& arguments,
                                                           platform::Error* error = nullptr);
};
