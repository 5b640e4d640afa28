#include "pemmet/UserAccount.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// Records of NSS sources can be long; the buffer grows up to this size.
constexpr std::size_t maximumRecordSize = 1u << 20;

} // namespace

std::shared_ptr<const ComVantorel_PemmetUserAccount> ComVantorel_PemmetUserAccount::userWithUsername(
    const QString& userName)
{
    const QByteArray name = userName.toLocal8Bit();
    if (name.isEmpty() || name.contains('\0'))
        return nullptr;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* result = nullptr;
        const int rc = ::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result);
        if (rc == ERANGE && buffer.size() < maximumRecordSize) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !result)
            return nullptr;
        const QString gecos = QString::fromLocal8Bit(entry.pw_gecos ? entry.pw_gecos : "");
        return std::make_shared<const ComVantorel_PemmetUserAccount>(
            QString::fromLocal8Bit(entry.pw_name), gecos.section(QLatin1Char(','), 0, 0).trimmed(), entry.pw_uid,
            QString::fromLocal8Bit(entry.pw_dir ? entry.pw_dir : ""));
    }
}
