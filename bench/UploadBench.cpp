// Upload throughput per protocol over loopback, each next to curl's own
// command line sending the same file to the same server in the same run:
// - "ours": one file sent by the remote file manager;
// - "upload": the upload action's transfer (under a temporary name, then
//   renamed into place);
// - "curl": `curl -T` with the same trust settings.
// time_vs_curl = our time / curl's time for the same bytes.
//
//   ferlo_bench_Upload --benchmark_counters_tabular=true

#include "model/actions/RemoteFileOperations.h"
#include "model/actions/RemoteUpload.h"
#include "platform/net/RemoteFileManager.h"
#include "platform/net/RemoteUrl.h"
#include "tests/support/RemoteTestServer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Kind = ferlotest::RemoteTestServer::Kind;

constexpr qint64 fileBytes = 64ll << 20;

const QList<Kind> kinds{Kind::ftp, Kind::ftpsImplicit, Kind::ftpsExplicit, Kind::sftp, Kind::webdav, Kind::webdavSecure};

QString makeFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("payload.bin"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 7));
    for (qint64 written = 0; written < fileBytes; written += block.size())
        file.write(block);
    return path;
}

// curl's command line for the same upload; its home holds the known hosts.
bool curlUpload(const ferlotest::RemoteTestServer& server, Kind kind, const QString& source, const QString& name,
                const QTemporaryDir& dir)
{
    QUrl url = platform::remoteChildUrl(server.url(), name, false);
    QStringList arguments{QStringLiteral("-sS"), QStringLiteral("-T"), source, QStringLiteral("-u"),
                          server.user() + QLatin1Char(':') + server.password()};
    if (kind == Kind::ftpsExplicit) {
        url.setScheme(QStringLiteral("ftp"));
        arguments << QStringLiteral("--ssl-reqd");
    }
    if (kind == Kind::ftpsImplicit || kind == Kind::ftpsExplicit || kind == Kind::webdavSecure)
        arguments << QStringLiteral("--cacert") << server.certificatePath();
    url.setUserInfo(QString());
    arguments << url.toString(QUrl::FullyEncoded);
    QDir(dir.path()).mkpath(QStringLiteral(".ssh"));
    QFile::remove(dir.filePath(QStringLiteral(".ssh/known_hosts")));
    if (kind == Kind::sftp)
        QFile::copy(server.knownHostsPath(), dir.filePath(QStringLiteral(".ssh/known_hosts")));
    QProcess curl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    curl.setProcessEnvironment(environment);
    curl.start(QStringLiteral("curl"), arguments);
    return curl.waitForFinished(600000) && curl.exitCode() == 0;
}

void BM_Upload(benchmark::State& state)
{
    const Kind kind = kinds.at(state.range(0));
    state.SetLabel(ferlotest::RemoteTestServer::nameOf(kind).toStdString());
    ferlotest::RemoteTestServer server(kind);
    if (!server.skipReason().isEmpty() || !server.failure().isEmpty()) {
        state.SkipWithError((server.skipReason() + server.failure()).toStdString().c_str());
        return;
    }
    QTemporaryDir dir;
    const QString source = makeFile(dir);
    platform::RemoteFileManager manager;
    manager.setSettings(server.trustingSettings());
    ComVantorel_FerloRemoteFileOperations operations(manager);
    ComVantorel_FerloRemoteUpload upload(operations);

    qint64 oursNs = 0, uploadNs = 0, curlNs = 0;
    bool allSent = true;
    int round = 0;
    for (auto _ : state) {
        ++round;
        QElapsedTimer timer;
        timer.start();
        platform::Error error;
        allSent &= manager.createFile(platform::remoteChildUrl(server.url(), QStringLiteral("ours-%1.bin").arg(round), false),
                                      source, false, 600, &error);
        oursNs += timer.nsecsElapsed();
        timer.restart();
        allSent &= upload.upload(source, false, platform::remoteChildUrl(server.url(), QStringLiteral("upload-%1.bin").arg(round), false),
                                 false, std::nullopt);
        uploadNs += timer.nsecsElapsed();
        timer.restart();
        allSent &= curlUpload(server, kind, source, QStringLiteral("curl-%1.bin").arg(round), dir);
        curlNs += timer.nsecsElapsed();
    }
    const double megabytes = double(fileBytes) * double(state.iterations()) / 1e6;
    state.counters["ours_MBps"] = megabytes / (double(oursNs) / 1e9);
    state.counters["upload_MBps"] = megabytes / (double(uploadNs) / 1e9);
    state.counters["curl_MBps"] = megabytes / (double(curlNs) / 1e9);
    state.counters["time_vs_curl"] = double(oursNs) / double(curlNs);
    state.counters["upload_vs_curl"] = double(uploadNs) / double(curlNs);
    state.counters["all_sent"] = allSent ? 1 : 0;
}
BENCHMARK(BM_Upload)->DenseRange(0, 5)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
