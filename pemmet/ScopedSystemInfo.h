#pragma once

#include "pemmet/SystemInfo.h"

#include <memory>

// Installs `info` as the process's system information
// (ComVantorel_PemmetSystemInfo::sharedInstance) while this object lives and
// puts the previous one back afterwards, so that a test can give the code it
// drives a home, XDG folders, a Trash and a mount table of its own.
class ComVantorel_PemmetScopedSystemInfo {
public:
    explicit ComVantorel_PemmetScopedSystemInfo(std::shared_ptr<const ComVantorel_PemmetSystemInfo> info);
    ~ComVantorel_PemmetScopedSystemInfo();
    ComVantorel_PemmetScopedSystemInfo(const ComVantorel_PemmetScopedSystemInfo&) = delete;
    ComVantorel_PemmetScopedSystemInfo& operator=(const ComVantorel_PemmetScopedSystemInfo&) = delete;

private:
    std::shared_ptr<const ComVantorel_PemmetSystemInfo> previous_;
};
