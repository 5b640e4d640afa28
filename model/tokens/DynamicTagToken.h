#pragma once

#include "model/tokens/FormatToken.h"

#include <QString>

#include <memory>

// One tag of the tag actions whose name is itself a name pattern: its
// sub-tokens (strings and file-name tokens) render with the file-name
// tokens' rules, with the context's value object and options. The token's
// own case, default value and replacements do not apply. No table of its
// own. Archived as "ComVantorel_FerloDynamicTagToken" with the base keys.
class ComVantorel_FerloDynamicTagToken final : public ComVantorel_FerloFormatToken {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloDynamicTagToken"); }
    static const ComVantorel_FerloFormatTokenClass& formatClass();
    const ComVantorel_FerloFormatTokenClass& tokenClass() const override { return formatClass(); }
    static QString formattedStringFromTokens(const platform::Array& pattern, const platform::Value& valueObject,
                                             quint64 options)
    {
        return formatClass().formattedStringFromTokens(pattern, valueObject, options);
    }

    static std::shared_ptr<ComVantorel_FerloDynamicTagToken> initWithName(const QString& name,
                                                                          const QString& displayValue = QString());
    ComVantorel_FerloDynamicTagToken() = default;

    QString formattedStringWithContext(ComVantorel_FerloFormatContext& context) const override;
    QString className() const override { return archivedClassName(); }
    platform::ObjectPtr copy() const override;
};
