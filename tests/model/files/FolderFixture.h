#pragma once

#include "model/files/Folder.h"
#include "model/files/Registration.h"
#include "tests/pemmet/SystemInfoFixture.h"

#include "platform/core/NotificationCenter.h"

#include <QDir>
#include <QStringList>

// A user of our own (SystemInfoFixture: home, XDG folders, Trash, mount
// table) with no applications installed: the data folders searched for
// desktop entries and the program search path are empty folders below the
// base, so a test installs the clients it wants. The folder family starts
// afresh in every test, as in a new process.
class FolderFixture : public SystemInfoFixture {
protected:
    using Folder = ComVantorel_FerloFolder;

    void SetUp() override
    {
        SystemInfoFixture::SetUp();
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), base + QStringLiteral("/share"));
        environment.insert(QStringLiteral("PATH"), base + QStringLiteral("/bin"));
        install();
        ferloRegisterFileModelClasses();
        Folder::resetProcessState();
    }

    void TearDown() override
    {
        for (platform::NotificationCenter::Token token : observers_)
            platform::NotificationCenter::defaultCenter().removeObserver(token);
        Folder::resetProcessState();
        SystemInfoFixture::TearDown();
    }

    // Makes the folder `relative` below the work folder and answers its path.
    QString makeFolder(const QString& relative)
    {
        const QString path = work + QLatin1Char('/') + relative;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // An installed application with the desktop file id `id`.
    void installApplication(const QString& id, const QString& icon = QString())
    {
        QByteArray entry = "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=true\n";
        if (!icon.isEmpty())
            entry += "Icon=" + icon.toUtf8() + "\n";
        ASSERT_TRUE(writeFile(base + QStringLiteral("/share/applications/") + id, entry));
    }

    // Writes a settings file of another program below $XDG_CONFIG_HOME.
    QString writeConfig(const QString& relative, const QByteArray& contents)
    {
        const QString path = base + QStringLiteral("/config/") + relative;
        EXPECT_TRUE(writeFile(path, contents));
        return path;
    }

    // Records the names of the path-change notifications posted for `folder`.
    void observePathChanges(const Folder::Ptr& folder, QStringList* names)
    {
        for (const QString& name : {Folder::pathWillChangeNotification, Folder::pathDidChangeNotification}) {
            observers_.append(platform::NotificationCenter::defaultCenter().addObserver(
                name, folder, [names](const platform::Notification& n) { names->append(n.name); }));
        }
    }

    QString homeTrash() const { return dataHome + QStringLiteral("/Trash/files"); }

private:
    QList<platform::NotificationCenter::Token> observers_;
};
