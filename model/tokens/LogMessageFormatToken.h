#pragma once

#include "model/tokens/FormatToken.h"

#include <QString>

#include <memory>

// The tokens of notification messages: "file", "rule", "time" and "folder".
// The notify action renders its message with a dictionary holding those four
// entries as value object, so each token reads the entry of its name.
// Archived as "ComVantorel_FerloLogMessageFormatToken" with the base keys.
class ComVantorel_FerloLogMessageFormatToken final : public ComVantorel_FerloFormatToken {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloLogMessageFormatToken"); }
    static const ComVantorel_FerloFormatTokenClass& formatClass();
    const ComVantorel_FerloFormatTokenClass& tokenClass() const override { return formatClass(); }
    static TokenPtr tokenWithName(const QString& name) { return formatClass().tokenWithName(name); }

    static std::shared_ptr<ComVantorel_FerloLogMessageFormatToken> initWithName(const QString& name,
                                                                                const QString& displayValue = QString());
    ComVantorel_FerloLogMessageFormatToken() = default;

    QString className() const override { return archivedClassName(); }
    platform::ObjectPtr copy() const override;
};
