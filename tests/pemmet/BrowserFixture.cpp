#include "BrowserFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

BrowserFixture::BrowserFixture()
{
    environment.home = home();
    environment.configHome = makeFolder(QStringLiteral(".config"));
    environment.desktopDirectory = makeFolder(QStringLiteral("Desktop"));
    environment.downloadDirectory = makeFolder(QStringLiteral("Downloads"));
    environment.dataDirs = {makeFolder(QStringLiteral("share"))};
    environment.executableSearchPath = {makeFolder(QStringLiteral("bin"))};
    environment.temporaryDirectory = makeFolder(QStringLiteral("tmp"));
}

QString BrowserFixture::writeFile(const QString& relative, const QByteArray& contents) const
{
    const QString file = path(relative);
    EXPECT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    out.write(contents);
    return file;
}

QString BrowserFixture::makeFolder(const QString& relative) const
{
    const QString folder = path(relative);
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder;
}

QStringList BrowserFixture::leftoverCopies() const
{
    return QDir(environment.temporaryDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

BrowserTestDatabase::BrowserTestDatabase(const QString& path)
{
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db_), SQLITE_OK) << path.toStdString();
}

BrowserTestDatabase::~BrowserTestDatabase()
{
    sqlite3_close(db_);
}

void BrowserTestDatabase::exec(const QString& sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql.toStdString();
    sqlite3_free(message);
}
