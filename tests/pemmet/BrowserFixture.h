#pragma once

#include "pemmet/BrowserEnvironment.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct sqlite3;

// A home folder of its own for the browser readers' tests, with the
// environment that points every reader into it.
class BrowserFixture : public ::testing::Test {
protected:
    BrowserFixture();

    QString home() const { return home_.path(); }
    QString path(const QString& relative) const { return home_.path() + QLatin1Char('/') + relative; }
    // Writes `contents` to `relative` below home, making the folders on the way.
    QString writeFile(const QString& relative, const QByteArray& contents) const;
    QString makeFolder(const QString& relative) const;
    // The entries left in the environment's temporary folder (the readers'
    // private copies must all be gone).
    QStringList leftoverCopies() const;

    QTemporaryDir home_;
    ComVantorel_PemmetBrowserEnvironment environment;
};

// A read-write connection to a database file that the test builds, as the
// browser's own connection would be.
class BrowserTestDatabase {
public:
    explicit BrowserTestDatabase(const QString& path);
    ~BrowserTestDatabase();
    BrowserTestDatabase(const BrowserTestDatabase&) = delete;
    BrowserTestDatabase& operator=(const BrowserTestDatabase&) = delete;

    // Runs statements, failing the test on an error.
    void exec(const QString& sql);

private:
    sqlite3* db_ = nullptr;
};
