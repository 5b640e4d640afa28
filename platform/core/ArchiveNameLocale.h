#pragma once

#include <QByteArray>

#include <locale.h>

namespace platform {

// libarchive converts entry names through the calling thread's locale, and a
// program's locale is its user's ($LANG, set by Qt at start). Left to that, a
// name that is no valid UTF-8 makes an archive written in a UTF-8 locale
// unreadable, and a name another program marked as UTF-8 cannot be read in
// the "C" locale. While one of these lives, the thread converts names the
// same way whatever the user's locale:
// - `Names::utf8`: names marked as UTF-8 are read as UTF-8, unmarked names as
//   their bytes; a header written now is marked as UTF-8 if its name is not
//   plain ASCII, so only a name that is valid UTF-8 may be written so;
// - `Names::bytes`: a header written now keeps its name's bytes, unmarked.
// Make it before the archive handle (or header) and end it after, on the
// same thread.
class ArchiveNameLocale {
public:
    enum class Names { utf8, bytes };

    explicit ArchiveNameLocale(Names names);
    ~ArchiveNameLocale();
    ArchiveNameLocale(const ArchiveNameLocale&) = delete;
    ArchiveNameLocale& operator=(const ArchiveNameLocale&) = delete;

    // How a header named `name` is written: marked as UTF-8 when it is that.
    static Names forName(const QByteArray& name);

private:
    locale_t fixed_ = locale_t(nullptr);
    locale_t previous_ = locale_t(nullptr);
};

} // namespace platform
