#include "pane/editor/rows/TemplateValueText.h"

#include "model/rules/ValueTemplate.h"

#include <QStringList>

QString ComVantorel_FerloTemplateValueText::filled(const QString& templateText, const QString& typed)
{
    return ferloReplaceTokenWithName(templateText, valueTokenName, typed);
}

std::optional<QString> ComVantorel_FerloTemplateValueText::typedText(const QString& templateText,
                                                                      const QString& stored)
{
    const QStringList literals = templateText.split(ferloPlaceholderForTokenName(valueTokenName));
    const qsizetype placeholders = literals.count() - 1;
    if (placeholders < 1)
        return std::nullopt;
    qsizetype literalLength = 0;
    for (const QString& literal : literals)
        literalLength += literal.length();
    // Every placeholder holds the same text, so the stored length fixes the
    // typed length; the fill then has to give the stored text back.
    const qsizetype typedLength = stored.length() - literalLength;
    if (typedLength < 0 || typedLength % placeholders != 0)
        return std::nullopt;
    const QString typed = stored.mid(literals.first().length(), typedLength / placeholders);
    if (filled(templateText, typed) != stored)
        return std::nullopt;
    return typed;
}
