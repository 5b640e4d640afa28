#pragma once

#include "platform/core/Object.h"

#include <QString>

// Names a container of a media library: a playlist, an album or the library
// itself, by its persistent identifier and its name. The media-library
// actions keep one as their parameter; the libraries themselves do not exist
// on this system, so the specifier is only kept, compared and archived.
//
// Keyed coding: "identifier" and "name" (strings; absent reads as empty).
class ComVantorel_PemmetMediaContainerSpecifier final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_PemmetMediaContainerSpecifier"); }

    ComVantorel_PemmetMediaContainerSpecifier() = default;
    ComVantorel_PemmetMediaContainerSpecifier(QString identifier, QString name)
        : identifier_(std::move(identifier)), name_(std::move(name))
    {
    }

    const QString& identifier() const { return identifier_; }
    const QString& name() const { return name_; }
    // The name, which the rule search matches.
    QString ferloDisplayValue() const { return name_; }

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString identifier_;
    QString name_;
};
