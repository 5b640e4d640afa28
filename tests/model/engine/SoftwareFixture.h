#pragma once

#include "tests/pemmet/SystemInfoFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

// A user of our own (SystemInfoFixture) whose XDG folders all lie in the
// temporary folder, the system's data folder included, so no application
// of the machine running the tests is seen.
class SoftwareFixture : public SystemInfoFixture {
protected:
    void SetUp() override
    {
        SystemInfoFixture::SetUp();
        configHome = base + QStringLiteral("/config");
        cacheHome = base + QStringLiteral("/cache");
        stateHome = base + QStringLiteral("/state");
        systemData = base + QStringLiteral("/system-data");
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), systemData);
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), base + QStringLiteral("/system-config"));
        install();
        ASSERT_TRUE(QDir().mkpath(dataHome + QStringLiteral("/applications")));
    }

    // A `.desktop` application entry.
    static bool writeEntry(const QString& path, const QString& name, const QString& exec,
                           const QByteArray& extraLines = QByteArray())
    {
        return writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + exec.toUtf8()
                                   + "\n" + extraLines);
    }
    static bool makeFolder(const QString& path) { return QDir().mkpath(path); }

    QString configHome;
    QString cacheHome;
    QString stateHome;
    QString systemData;
};
