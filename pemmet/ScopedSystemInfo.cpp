#include "pemmet/ScopedSystemInfo.h"

ComVantorel_PemmetScopedSystemInfo::ComVantorel_PemmetScopedSystemInfo(
    std::shared_ptr<const ComVantorel_PemmetSystemInfo> info)
    : previous_(ComVantorel_PemmetSystemInfo::exchangeInstalled(std::move(info)))
{
}

ComVantorel_PemmetScopedSystemInfo::~ComVantorel_PemmetScopedSystemInfo()
{
    ComVantorel_PemmetSystemInfo::exchangeInstalled(std::move(previous_));
}
