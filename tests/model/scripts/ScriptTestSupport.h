#pragma once

#include "pemmet/Logging.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/Value.h"
#include "tests/pemmet/LogCapture.h"
#include "tests/support/CoreApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace scripttest {

// QJSEngine needs the program's application object.
inline void ensureApplication()
{
    ferlotest::ensureCoreApplication("test_model_scripts");
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString& path, const QByteArray& contents, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

// Sends the log to a file for the life of the object, in debug mode unless told otherwise.
class LogCapture : public PemmetLogCapture {
public:
    explicit LogCapture(bool debug = true) : PemmetLogCapture(debug) {}
    qsizetype count(const QString& line) const { return text().count(line); }
};

// Writes whatever fields a test gives under any class name, to make archives
// that a real object would never write.
class Forged final : public platform::Object {
public:
    Forged(QString name, platform::Dictionary fields) : name_(std::move(name)), fields_(std::move(fields)) {}
    QString className() const override { return name_; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        for (const auto& [key, value] : fields_)
            coder.encodeObject(key, value);
    }

private:
    QString name_;
    platform::Dictionary fields_;
};

// Registers a class name for forged objects (so that they can be archived).
inline void registerForgedClass(const QString& name, const QStringList& superclasses = {})
{
    if (!platform::ClassRegistry::isRegistered(name))
        platform::ClassRegistry::registerClass(name, superclasses, [] { return nullptr; });
}

inline platform::Value roundTrip(const platform::Value& root, const QStringList& allowed,
                                 platform::Error* error = nullptr, QByteArray* archive = nullptr)
{
    const QByteArray data = platform::KeyedArchiver::archivedData(root, error);
    if (archive)
        *archive = data;
    return platform::KeyedUnarchiver::unarchivedObject(data, allowed, error);
}

} // namespace scripttest
