/*
 * Builds a token that carries no data, so equality comes down to the other object being of this
 * type.
 */
#include "pane/tokens/ExistingTagsToken.h"

std::shared_ptr<ComVantorel_FerloExistingTagsToken> ComVantorel_FerloExistingTagsToken::make()
{
    return std::make_shared<ComVantorel_FerloExistingTagsToken>();
}

bool ComVantorel_FerloExistingTagsToken::isEqual(const platform::Object& other) const
{
    return dynamic_cast<const ComVantorel_FerloExistingTagsToken*>(&other) != nullptr;
}
