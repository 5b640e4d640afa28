#pragma once

#include <QString>

#include <unicode/unistr.h>

// QString <-> ICU text. ICU and Qt both hold UTF-16, so a read-only view of a
// QString costs no copy; the view must not outlive the string (ICU copies it
// on the first change, and formatters copy their patterns).
namespace platform::icutext {

inline icu::UnicodeString view(const QString& text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

inline QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace platform::icutext
