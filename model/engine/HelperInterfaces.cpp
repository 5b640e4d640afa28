/*
 * Supplies the introspection XML for three D-Bus interfaces, as constant text. Each function
 * returns one interface element without the enclosing node element that a complete introspection
 * document needs, so the text has to be placed inside one. The functions share no state and can be
 * called in any order. The XML only describes the calls; it neither registers an object nor
 * dispatches anything.
 */
#include "model/engine/HelperInterfaces.h"

// Returns a pointer to a string literal, which lives as long as the program, so callers must not
// free or modify it.
const char* ComVantorel_FerloHelperInterfaces::schedulerIntrospection()
{
    // Method names are spelled out again here, so a rename must also reach the constants in
    // Helper.h, such as Scheduler::lastFileEvent for lastFileEventForPath. The order of the in
    // arguments gives the call signature: updateSchedulingForFolder takes s then a{sv}, hence
    // "sa{sv}". The QtTypeName suffix counts from zero within one direction, so In1 is metrics,
    // after folderIdentifier as In0; inserting an argument before it means renumbering. Methods
    // marked NoReply tell callers to expect no answer, not even an error; start, stop and
    // terminate lack the mark, so their callers can wait for an empty reply.
    return "  <interface name=\"com.vantorel.FerloHelper\">\n"
           "    <method name=\"lastFileEventForPath\">\n"
           "      <arg name=\"path\" type=\"s\" direction=\"in\"/>\n"
           "      <arg name=\"folderIdentifier\" type=\"s\" direction=\"in\"/>\n"
           "      <arg name=\"event\" type=\"a{sv}\" direction=\"out\"/>\n"
           "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.Out0\" value=\"QVariantMap\"/>\n"
           "    </method>\n"
           "    <method name=\"isRunning\">\n"
           "      <arg name=\"running\" type=\"b\" direction=\"out\"/>\n"
           "    </method>\n"
           "    <method name=\"updateSchedulingForFolder\">\n"
           "      <arg name=\"folderIdentifier\" type=\"s\" direction=\"in\"/>\n"
           "      <arg name=\"metrics\" type=\"a{sv}\" direction=\"in\"/>\n"
           "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.In1\" value=\"QVariantMap\"/>\n"
           "    </method>\n"
           "    <method name=\"runForFolderWithIdentifier\">\n"
           "      <arg name=\"folderIdentifier\" type=\"s\" direction=\"in\"/>\n"
           "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
           "    </method>\n"
           "    <method name=\"start\"/>\n"
           "    <method name=\"stop\"/>\n"
           "    <method name=\"toggleRunState\">\n"
           "      <arg name=\"running\" type=\"b\" direction=\"out\"/>\n"
           "    </method>\n"
           "    <method name=\"syncFolderScheduling\">\n"
           "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
           "    </method>\n"
           "    <method name=\"tickleFolders\">\n"
           "      <arg name=\"folderIdentifiers\" type=\"as\" direction=\"in\"/>\n"
           "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
           "    </method>\n"
           "    <method name=\"version\">\n"
           "      <arg name=\"version\" type=\"s\" direction=\"out\"/>\n"
           "    </method>\n"
           "    <method name=\"updateDebugState\">\n"
           "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
           "    </method>\n"
           "    <method name=\"terminate\"/>\n"
           "    <method name=\"runRemoteOpenPanelWithServer\">\n"
           "      <arg name=\"server\" type=\"ay\" direction=\"in\"/>\n"
           "      <arg name=\"completionURLs\" type=\"as\" direction=\"in\"/>\n"
           "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
           "    </method>\n"
           "  </interface>\n";
}

// The interface name differs from the scheduler's, so both can be exported on one object without
// their methods clashing.
const char* ComVantorel_FerloHelperInterfaces::notifierIntrospection()
{
    // The arguments make up the signature "ssssbs". Four of the first five are adjacent strings,
    // so swapping two of them keeps the signature valid and goes unnoticed on the bus.
    return "  <interface name=\"com.vantorel.FerloNotifier\">\n"
           "    <method name=\"postNotification\">\n"
           "      <arg name=\"eventType\" type=\"s\" direction=\"in\"/>\n"
           "      <arg name=\"title\" type=\"s\" direction=\"in\"/>\n"
           "      <arg name=\"description\" type=\"s\" direction=\"in\"/>\n"
           "      <arg name=\"target\" type=\"s\" direction=\"in\"/>\n"
           "      <arg name=\"sticky\" type=\"b\" direction=\"in\"/>\n"
           "      <arg name=\"soundName\" type=\"s\" direction=\"in\"/>\n"
           "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
           "    </method>\n"
           "  </interface>\n";
}

// Describes the object that receives the answer, so it belongs to the side that asked for the
// panel.
const char* ComVantorel_FerloHelperInterfaces::remoteOpenPanelCallbackIntrospection()
{
    // A byte array may have length zero, which lets this one method carry both a chosen server and
    // a cancelled request.
    return "  <interface name=\"com.vantorel.Ferlo.RemoteOpenPanelCallbackProxy\">\n"
           "    <method name=\"serverDataSelected\">\n"
           "      <arg name=\"server\" type=\"ay\" direction=\"in\"/>\n"
           "      <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
           "    </method>\n"
           "  </interface>\n";
}
