#pragma once

#include "platform/core/Object.h"

#include <QString>
#include <QUuid>

#include <memory>

namespace platform {

class Uuid;
using UuidPtr = std::shared_ptr<const Uuid>;

// An immutable universally unique identifier as an archivable object, for
// the identifiers that model objects keep (a rule's identifier keys its
// per-machine state and the values cached for it in file records).
//
// Text (description, uuidString): the canonical upper-case form
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
//
// Archived as "NSUUID" with the 16 bytes under "NS.uuidbytes"; decoding
// refuses any other length.
class Uuid final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("NSUUID"); }

    // Registers the class with ClassRegistry; calling it again changes nothing.
    static void registerClass();

    // A new random (version 4) identifier.
    static std::shared_ptr<Uuid> make();
    // The identifier a text names; none for text that is not one.
    static std::shared_ptr<Uuid> fromString(const QString& text);

    // The null identifier; for decoding.
    Uuid() = default;
    explicit Uuid(const QUuid& uuid) : uuid_(uuid) {}

    const QUuid& value() const { return uuid_; }
    QString uuidString() const;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    QString description() const override { return uuidString(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    QUuid uuid_;
};

} // namespace platform
