#pragma once

#include "model/files/AppData.h"

// The application the desktop chooses for each file: "Default Application"
// in the application pop-ups. One object per process (sharedInstance);
// archives hold no keys for it, and decoding one answers that object.
class ComVantorel_FerloDefaultAppData final : public ComVantorel_FerloAppData {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloDefaultAppData"); }
    static inline const QString defaultAppName = QStringLiteral("Default Application");

    static std::shared_ptr<ComVantorel_FerloDefaultAppData> sharedInstance();

    // For the class registry only; decoded objects are replaced by sharedInstance().
    ComVantorel_FerloDefaultAppData() = default;

    QString path() const override { return QString(); }
    QString name() const override { return defaultAppName; }
    QString image() const override { return QString(); }
    bool isValid() const override { return true; }

    // For each path, the default application of its MIME type (see
    // platform::DesktopApplications::defaultApplication) and the argument
    // vectors that open it with that application. Empty, with *error, when a
    // file's type cannot be told or no application opens it.
    QList<QStringList> commandLinesForPaths(const QStringList& paths, platform::Error* error = nullptr) const override;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override { return this == &other; }
    std::size_t hash() const override { return std::hash<const void*>{}(this); }
    void encodeWithCoder(platform::KeyedArchiver&) const override {}
    bool initWithCoder(platform::KeyedUnarchiver&) override { return true; }
    platform::ObjectPtr awakeAfterDecoding() override { return sharedInstance(); }
};
