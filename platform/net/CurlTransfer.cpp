#include "platform/net/CurlTransfer.h"

#include "platform/net/CurlLibrary.h"

#include <QDir>
#include <QFile>

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace platform {

namespace {

// The scheme libcurl knows the protocol by: explicit TLS is FTP asked to
// secure itself.
QByteArray curlScheme(RemoteProtocol protocol)
{
    switch (protocol) {
    case RemoteProtocol::ftp:
    case RemoteProtocol::ftpsExplicit: return "ftp";
    case RemoteProtocol::ftpsImplicit: return "ftps";
    case RemoteProtocol::sftp: return "sftp";
    case RemoteProtocol::webdav: return "http";
    case RemoteProtocol::webdavSecure: return "https";
    }
    return QByteArray();
}

bool isWebDAV(RemoteProtocol protocol)
{
    return protocol == RemoteProtocol::webdav || protocol == RemoteProtocol::webdavSecure;
}

// A transcript line with any secret blanked out.
QString maskedTranscriptLine(QString line)
{
    if (line.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
        return QStringLiteral("PASS ****");
    if (line.startsWith(QLatin1String("Authorization:"), Qt::CaseInsensitive))
        return QStringLiteral("Authorization: ****");
    return line;
}

int transcriptCallback(CURL*, curl_infotype type, char* data, size_t size, void* sink)
{
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    const auto& write = *static_cast<std::function<void(const QString&)>*>(sink);
    for (const QByteArray& line : QByteArray(data, qsizetype(size)).split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            write(maskedTranscriptLine(text));
    }
    return 0;
}

size_t receiveCallback(char* data, size_t size, size_t count, void* buffer)
{
    static_cast<QByteArray*>(buffer)->append(data, qsizetype(size * count));
    return size * count;
}

size_t readFileCallback(char* buffer, size_t size, size_t count, void* descriptor)
{
    const ssize_t got = ::read(*static_cast<int*>(descriptor), buffer, size * count);
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

// Authentication may make curl send the body again from the start.
int seekFileCallback(void* descriptor, curl_off_t offset, int origin)
{
    return ::lseek(*static_cast<int*>(descriptor), off_t(offset), origin) < 0 ? CURL_SEEKFUNC_CANTSEEK
                                                                               : CURL_SEEKFUNC_OK;
}

} // namespace

struct CurlTransfer::State {
    const CurlLibrary* curl = nullptr;
    Error unavailable; // why there is no handle
    CURL* handle = nullptr;
    RemoteProtocol protocol = RemoteProtocol::ftp;
    QUrl url;
    curl_slist* quote = nullptr;
    curl_slist* headers = nullptr;
    QByteArray body;
    QByteArray user, password, keyPath, knownHosts, authorities, curlUrl;
    std::function<void(const QString&)> transcript;
    int fileDescriptor = -1;
    char errorText[CURL_ERROR_SIZE] = {};

    ~State()
    {
        if (handle)
            curl->easyCleanup(handle);
        if (curl) {
            curl->slistFreeAll(quote);
            curl->slistFreeAll(headers);
        }
        if (fileDescriptor >= 0)
            ::close(fileDescriptor);
    }

    // Without a handle a transfer has nothing to set: perform() reports why.
    template <typename Value>
    void set(CURLoption option, Value value)
    {
        if (handle)
            curl->easySetopt(handle, option, value);
    }
    void append(curl_slist** list, const QByteArray& line)
    {
        if (curl)
            *list = curl->slistAppend(*list, line.constData());
    }
};

CurlTransfer::CurlTransfer(const QUrl& url, RemoteProtocol protocol, const RemoteConnectionSettings& settings,
                           int timeoutSeconds)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.protocol = protocol;
    s.url = url;
    s.curl = CurlLibrary::shared(&s.unavailable);
    if (!s.curl)
        return;
    s.handle = s.curl->easyInit();
    if (!s.handle)
        s.unavailable = {remoteFileErrorDomain, remoteNoLibraryCode, QStringLiteral("The transfer library could not start a transfer")};
    QUrl target = url;
    target.setScheme(QString::fromLatin1(curlScheme(protocol)));
    target.setUserInfo(QString());
    s.curlUrl = target.toEncoded();
    const std::optional<RemoteCredential> credential = settings.credential ? settings.credential(url) : std::nullopt;
    s.user = (credential && !credential->user.isEmpty() ? credential->user : url.userName()).toUtf8();
    s.set(CURLOPT_URL, s.curlUrl.constData());
    s.set(CURLOPT_PROTOCOLS_STR, curlScheme(protocol).constData());
    s.set(CURLOPT_ERRORBUFFER, s.errorText);
    s.set(CURLOPT_NOSIGNAL, 1L);
    s.set(CURLOPT_FOLLOWLOCATION, 0L);
    s.set(CURLOPT_TIMEOUT, long(std::max(timeoutSeconds, 1)));
    s.set(CURLOPT_CONNECTTIMEOUT, long(std::clamp(timeoutSeconds, 1, 30)));
    s.set(CURLOPT_SSL_VERIFYPEER, 1L);
    s.set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.certificateAuthorityPath.isEmpty()) {
        s.authorities = QFile::encodeName(settings.certificateAuthorityPath);
        s.set(CURLOPT_CAINFO, s.authorities.constData());
    }
    if (!s.user.isEmpty())
        s.set(CURLOPT_USERNAME, s.user.constData());
    if (credential) {
        s.password = credential->password.toUtf8();
        if (!credential->privateKeyPath.isEmpty()) {
            s.keyPath = QFile::encodeName(credential->privateKeyPath);
            s.set(CURLOPT_SSH_PRIVATE_KEYFILE, s.keyPath.constData());
            s.set(CURLOPT_KEYPASSWD, s.password.constData());
        } else {
            s.set(CURLOPT_PASSWORD, s.password.constData());
        }
    }
    if (protocol == RemoteProtocol::ftpsExplicit)
        s.set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (protocol == RemoteProtocol::sftp) {
        s.knownHosts = QFile::encodeName(settings.knownHostsPath.isEmpty()
                                             ? QDir::homePath() + QStringLiteral("/.ssh/known_hosts")
                                             : settings.knownHostsPath);
        s.set(CURLOPT_SSH_KNOWNHOSTS, s.knownHosts.constData());
        s.set(CURLOPT_SSH_AUTH_TYPES,
                         long(s.keyPath.isEmpty() ? CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD
                                                  : CURLSSH_AUTH_PUBLICKEY));
    }
    if (isWebDAV(protocol)) {
        s.set(CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        // Over HTTP/2 a large body that authentication makes curl send again
        // breaks the stream; HTTP/1.1 asks first (100-continue).
        s.set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    }
    if (settings.transcript) {
        s.transcript = settings.transcript;
        s.set(CURLOPT_DEBUGFUNCTION, transcriptCallback);
        s.set(CURLOPT_DEBUGDATA, &s.transcript);
        s.set(CURLOPT_VERBOSE, 1L);
    }
}

CurlTransfer::~CurlTransfer() = default;

void CurlTransfer::setQuoteCommands(const QStringList& commands)
{
    for (const QString& command : commands)
        state_->append(&state_->quote, command.toUtf8());
    state_->set(CURLOPT_QUOTE, state_->quote);
}

void CurlTransfer::setNoBody()
{
    state_->set(CURLOPT_NOBODY, 1L);
}

void CurlTransfer::setMethod(const QByteArray& method)
{
    state_->set(CURLOPT_CUSTOMREQUEST, method.constData());
}

void CurlTransfer::setHeaders(const QList<QByteArray>& headers)
{
    for (const QByteArray& header : headers)
        state_->append(&state_->headers, header);
    state_->set(CURLOPT_HTTPHEADER, state_->headers);
}

void CurlTransfer::setRequestBody(const QByteArray& body)
{
    state_->body = body;
    state_->set(CURLOPT_POSTFIELDS, state_->body.constData());
    state_->set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(state_->body.size()));
}

bool CurlTransfer::setUploadFile(const QString& localPath, Error* error)
{
    const int fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int err = fd < 0 ? errno : EINVAL;
        if (fd >= 0)
            ::close(fd);
        return fail(error, {remoteFileErrorDomain, remoteLocalFileCode,
                            QStringLiteral("%1 is not a readable regular file: %2").arg(localPath, QString::fromLocal8Bit(strerror(err)))});
    }
    state_->fileDescriptor = fd;
    State& s = *state_;
    s.set(CURLOPT_UPLOAD, 1L);
    s.set(CURLOPT_READFUNCTION, readFileCallback);
    s.set(CURLOPT_READDATA, &state_->fileDescriptor);
    s.set(CURLOPT_SEEKFUNCTION, seekFileCallback);
    s.set(CURLOPT_SEEKDATA, &state_->fileDescriptor);
    s.set(CURLOPT_INFILESIZE_LARGE, curl_off_t(info.st_size));
    return true;
}

void CurlTransfer::setCreateMissingDirectories()
{
    state_->set(CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
}

bool CurlTransfer::perform(Error* error, QByteArray* received)
{
    if (!state_->handle)
        return fail(error, state_->unavailable);
    QByteArray sink;
    state_->set(CURLOPT_WRITEFUNCTION, receiveCallback);
    state_->set(CURLOPT_WRITEDATA, received ? received : &sink);
    const CURLcode code = state_->curl->easyPerform(state_->handle);
    const QString where = state_->url.toDisplayString(QUrl::RemovePassword);
    if (code != CURLE_OK) {
        const QString detail = state_->errorText[0] ? QString::fromUtf8(state_->errorText)
                                                    : QString::fromUtf8(state_->curl->easyStrerror(code));
        return fail(error, {remoteFileErrorDomain, code == CURLE_OPERATION_TIMEDOUT ? remoteTimedOutCode : static_cast<long long>(code),
                            QStringLiteral("%1 (%2)").arg(detail, where)});
    }
    long status = 0;
    state_->curl->easyGetinfo(state_->handle, CURLINFO_RESPONSE_CODE, &status);
    if (isWebDAV(state_->protocol) && status >= 300)
        return fail(error, {remoteFileErrorDomain, remoteHttpStatusBase + status,
                            QStringLiteral("The server answered HTTP status %1 (%2)").arg(status).arg(where)});
    return true;
}

} // namespace platform
