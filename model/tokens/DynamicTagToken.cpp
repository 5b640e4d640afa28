#include "model/tokens/DynamicTagToken.h"

#include "model/tokens/FilenameFormatToken.h"

namespace {

class DynamicTagTokenClass final : public ComVantorel_FerloFormatTokenClass {
public:
    QString className() const override { return ComVantorel_FerloDynamicTagToken::archivedClassName(); }

protected:
    const ComVantorel_FerloFormatTokenClass* superclass() const override
    {
        return &ComVantorel_FerloFormatToken::formatClass();
    }
};

} // namespace

const ComVantorel_FerloFormatTokenClass& ComVantorel_FerloDynamicTagToken::formatClass()
{
    static const DynamicTagTokenClass tagClass;
    return tagClass;
}

std::shared_ptr<ComVantorel_FerloDynamicTagToken> ComVantorel_FerloDynamicTagToken::initWithName(const QString& name,
                                                                                                 const QString& displayValue)
{
    auto token = std::make_shared<ComVantorel_FerloDynamicTagToken>();
    token->initName(name, displayValue);
    return token;
}

QString ComVantorel_FerloDynamicTagToken::formattedStringWithContext(ComVantorel_FerloFormatContext& context) const
{
    return ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(subTokens(), context.value, context.options);
}

platform::ObjectPtr ComVantorel_FerloDynamicTagToken::copy() const
{
    auto token = std::make_shared<ComVantorel_FerloDynamicTagToken>();
    copyFieldsInto(*token);
    return token;
}
