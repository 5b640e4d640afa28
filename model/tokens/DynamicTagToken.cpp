/*
 * Renders a tag whose name is a pattern of its own by passing its sub-tokens to the file-name
 * tokens' renderer. The token class made here has the base format token class as its parent.
 */
#include "model/tokens/DynamicTagToken.h"

#include "model/tokens/FilenameFormatToken.h"

const ComVantorel_FerloFormatTokenClass& ComVantorel_FerloDynamicTagToken::formatClass()
{
    static const ComVantorel_FerloFormatTokenSubclass<> tagClass(archivedClassName(),
                                                                 ComVantorel_FerloFormatToken::formatClass());
    return tagClass;
}

std::shared_ptr<ComVantorel_FerloDynamicTagToken> ComVantorel_FerloDynamicTagToken::initWithName(const QString& name,
                                                                                                 const QString& displayValue)
{
    return newToken<ComVantorel_FerloDynamicTagToken>(name, displayValue);
}

QString ComVantorel_FerloDynamicTagToken::formattedStringWithContext(ComVantorel_FerloFormatContext& context) const
{
    // Only the value object and the options are handed on, so the sub-tokens do not see the text
    // accumulated so far in the outer context.
    return ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(subTokens(), context.value, context.options);
}

platform::ObjectPtr ComVantorel_FerloDynamicTagToken::copy() const
{
    return copyOfClass<ComVantorel_FerloDynamicTagToken>();
}
