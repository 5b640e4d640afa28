#include "model/tokens/TokenTable.h"

bool ComVantorel_FerloTokenTable::insert(const QString& name, TokenPtr token)
{
    if (tokens_.contains(name))
        return false;
    tokens_.insert(name, std::move(token));
    names_.append(name);
    return true;
}

void ComVantorel_FerloTokenTable::remove(const QString& name)
{
    if (tokens_.remove(name) > 0)
        names_.removeOne(name);
}
