#include "model/engine/Notifier.h"

const char* ComVantorel_FerloNotifier::introspection()
{
    return "  <interface name=\"com.vantorel.FerloNotifier\">\n"
           "    <method name=\"isGrowlInstalled\">\n"
           "      <arg name=\"installed\" type=\"b\" direction=\"out\"/>\n"
           "    </method>\n"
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
