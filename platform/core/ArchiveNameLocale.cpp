#include "platform/core/ArchiveNameLocale.h"

#include <QString>

namespace platform {

ArchiveNameLocale::ArchiveNameLocale(Names names)
    // Only the character type matters to names; "C.UTF-8" is built into the C library.
    : fixed_(newlocale(LC_CTYPE_MASK, names == Names::bytes ? "C" : "C.UTF-8", locale_t(nullptr)))
{
    if (fixed_)
        previous_ = uselocale(fixed_);
}

ArchiveNameLocale::~ArchiveNameLocale()
{
    if (!fixed_)
        return;
    uselocale(previous_);
    freelocale(fixed_);
}

ArchiveNameLocale::Names ArchiveNameLocale::forName(const QByteArray& name)
{
    // Decoding replaces each invalid sequence, so only valid UTF-8 comes back the same.
    return QString::fromUtf8(name).toUtf8() == name ? Names::utf8 : Names::bytes;
}

} // namespace platform
