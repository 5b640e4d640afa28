/*
 * Hands out copies of registered prototype tokens and turns a pattern of literals and tokens into
 * one string. Registration and lookup both go through the virtual tokenTable(), so a class without
 * a table registers nothing and finds nothing. Rendering passes one context from element to
 * element, holding the value, the options and the text built so far, and the virtual steps for
 * tokens and for other elements let a subclass change either one.
 */
#include "model/tokens/FormatTokenClass.h"

#include "model/tokens/FormatToken.h"

#include "pemmet/Logging.h"

QString ComVantorel_FerloFormatTokenClass::className() const
{
    return ComVantorel_FerloFormatToken::archivedClassName();
}

void ComVantorel_FerloFormatTokenClass::registerToken(const TokenPtr& token) const
{
    ComVantorel_FerloTokenTable* table = tokenTable();
    if (!table || !token)
        return;
    const QString name = token->name();
    if (!table->insert(name, token))
        PemmetLog(QStringLiteral("Token already registered for name: %1").arg(name));
}

ComVantorel_FerloFormatTokenClass::TokenPtr ComVantorel_FerloFormatTokenClass::tokenWithName(const QString& name) const
{
    const ComVantorel_FerloTokenTable* table = tokenTable();
    const TokenPtr prototype = table ? table->prototype(name) : nullptr;
    // The caller gets a copy, so changing the returned token leaves the prototype in the table as
    // it was.
    return prototype ? std::static_pointer_cast<ComVantorel_FerloFormatToken>(prototype->copy()) : nullptr;
}

QStringList ComVantorel_FerloFormatTokenClass::tokenNames() const
{
    const ComVantorel_FerloTokenTable* table = tokenTable();
    return table ? table->names() : QStringList();
}

QString ComVantorel_FerloFormatTokenClass::formattedStringFromTokens(const platform::Array& pattern,
                                                                     const platform::Value& valueObject,
                                                                     quint64 options) const
{
    ComVantorel_FerloFormatContext context;
    context.value = valueObject;
    context.options = options;
    return formattedStringFromTokens(pattern, context);
}

QString ComVantorel_FerloFormatTokenClass::formattedStringFromTokens(const platform::Array& pattern,
                                                                     ComVantorel_FerloFormatContext& context) const
{
    // Clearing first lets a context be used again without carrying over text from an earlier
    // pattern. During the loop the string holds the text of the elements already rendered, which
    // formatToken and formatNontoken can read.
    context.accumulatedString.clear();
    for (const platform::Value& element : pattern) {
        const auto token = ComVantorel_FerloFormatToken::tokenIn(element);
        context.accumulatedString += token ? formatToken(*token, context) : formatNontoken(element, context);
    }
    return context.accumulatedString;
}

QString ComVantorel_FerloFormatTokenClass::formatToken(ComVantorel_FerloFormatToken& token,
                                                       ComVantorel_FerloFormatContext& context) const
{
    return token.formattedStringWithContext(context);
}

QString ComVantorel_FerloFormatTokenClass::formatNontoken(const platform::Value& element,
                                                          ComVantorel_FerloFormatContext& context) const
{
    (void)context;
    return element.isString() ? element.toString() : element.description();
}

bool ComVantorel_FerloFormatTokenClass::isKindOfClass(const ComVantorel_FerloFormatTokenClass& other) const
{
    // Comparing addresses is enough because a token class has a single class object. The walk
    // starts at this class itself.
    for (const ComVantorel_FerloFormatTokenClass* c = this; c; c = c->superclass())
        if (c == &other)
            return true;
    return false;
}
