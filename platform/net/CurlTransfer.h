#pragma once

#include "platform/core/Error.h"
#include "platform/net/RemoteConnection.h"
#include "platform/net/RemoteUrl.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace platform {

// One libcurl request to a remote server, set up the one way every remote
// operation needs it: the protocol restricted to the URL's own, TLS and host
// keys verified, no redirects, the credential of the settings, and a time-out
// that covers the whole request (connecting included). perform() blocks until
// the request ends or its time runs out.
class CurlTransfer {
public:
    // `url` has one of the six schemes of RemoteUrl.h and was validated.
    CurlTransfer(const QUrl& url, RemoteProtocol protocol, const RemoteConnectionSettings& settings,
                 int timeoutSeconds);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Commands sent after logging in (FTP and SFTP); a leading "*" lets a
    // failing command pass.
    void setQuoteCommands(const QStringList& commands);
    // Only the commands: no transfer of a body.
    void setNoBody();
    void setMethod(const QByteArray& method);
    void setHeaders(const QList<QByteArray>& headers);
    void setRequestBody(const QByteArray& body);
    // Sends the local regular file at `localPath` (opened without following a
    // link in its place); false, with *error, when it cannot be.
    bool setUploadFile(const QString& localPath, Error* error);
    // Missing folders of the URL's path are made on the way (FTP, SFTP).
    void setCreateMissingDirectories();

    // Runs the request; *received gets the body the server sent. A WebDAV
    // status of 300 or more is an error (code 1000 + status).
    bool perform(Error* error, QByteArray* received = nullptr);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
