#pragma once

#include <QString>

// Where the test server is found; shared by the server program and the tests.
namespace echoprotocol {

inline QString serviceName() { return QStringLiteral("com.vantorel.IpcTest"); }
inline QString path() { return QStringLiteral("/com/vantorel/IpcTest"); }
inline QString interface() { return QStringLiteral("com.vantorel.IpcTest.Echo"); }
// The line the server prints once it owns its name.
inline QByteArray readyLine() { return QByteArrayLiteral("ready\n"); }
// Its exit status when it could not publish itself.
constexpr int publishFailed = 3;
// The longest answerAfter() delays an answer.
constexpr int longestDelayMs = 5000;

} // namespace echoprotocol
