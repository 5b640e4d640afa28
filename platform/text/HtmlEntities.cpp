#include "platform/text/HtmlEntities.h"

#include <QHash>
#include <QLatin1StringView>

namespace platform {

namespace {

struct NamedEntity {
    const char* name;
    char32_t codePoint;
};

// The Latin-1 entities, in code point order from U+00A0.
const char* const latin1Names[] = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
    "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot",
    "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde",
    "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml",
    "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil",
    "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde", "ograve", "oacute",
    "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml",
};

// Greek letters in code point order: capitals from U+0391 (U+03A2 is unassigned), small from U+03B1.
const char* const greekCapitalNames[] = {
    "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa", "Lambda", "Mu",
    "Nu", "Xi", "Omicron", "Pi", "Rho", nullptr, "Sigma", "Tau", "Upsilon", "Phi", "Chi", "Psi", "Omega",
};
const char* const greekSmallNames[] = {
    "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu",
    "nu", "xi", "omicron", "pi", "rho", "sigmaf", "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega",
};

const NamedEntity otherEntities[] = {
    {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402},
    {"circ", 710}, {"tilde", 732}, {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206},
    {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218},
    {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226},
    {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249}, {"rsaquo", 8250},
    {"oline", 8254}, {"frasl", 8260}, {"euro", 8364}, {"image", 8465}, {"weierp", 8472}, {"real", 8476},
    {"trade", 8482}, {"alefsym", 8501}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595},
    {"harr", 8596}, {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659},
    {"hArr", 8660}, {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711},
    {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721}, {"minus", 8722},
    {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743},
    {"or", 8744}, {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764},
    {"cong", 8773}, {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805},
    {"sub", 8834}, {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970},
    {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002}, {"loz", 9674}, {"spades", 9824}, {"clubs", 9827},
    {"hearts", 9829}, {"diams", 9830},
};

// The entities old documents write without the closing ';'; browsers accept those few.
const char* const entitiesWithoutSemicolon[] = {"amp", "lt", "gt", "quot", "nbsp", "copy", "reg"};

constexpr qsizetype longestEntityName = 8;
constexpr qsizetype longestNumericDigits = 8;

const QHash<QLatin1StringView, char32_t>& entityTable()
{
    static const QHash<QLatin1StringView, char32_t> table = [] {
        QHash<QLatin1StringView, char32_t> t;
        char32_t cp = 0xA0;
        for (const char* name : latin1Names)
            t.insert(QLatin1StringView(name), cp++);
        cp = 0x391;
        for (const char* name : greekCapitalNames) {
            if (name)
                t.insert(QLatin1StringView(name), cp);
            ++cp;
        }
        cp = 0x3B1;
        for (const char* name : greekSmallNames)
            t.insert(QLatin1StringView(name), cp++);
        for (const NamedEntity& entity : otherEntities)
            t.insert(QLatin1StringView(entity.name), entity.codePoint);
        return t;
    }();
    return table;
}

// Numeric references to the C1 controls mean the Windows-1252 characters at those bytes.
char32_t windows1252Replacement(char32_t cp)
{
    static const char16_t table[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    return cp >= 0x80 && cp <= 0x9F ? table[cp - 0x80] : cp;
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

} // namespace

qsizetype HtmlEntities::decode(QStringView text, char32_t* codePoint)
{
    if (text.startsWith(QLatin1Char('#')))
        return decodeNumeric(text, codePoint);
    return decodeNamed(text, codePoint);
}

qsizetype HtmlEntities::decodeNumeric(QStringView text, char32_t* codePoint)
{
    qsizetype pos = 1;
    int base = 10;
    if (pos < text.size() && (text[pos] == QLatin1Char('x') || text[pos] == QLatin1Char('X'))) {
        base = 16;
        ++pos;
    }
    const qsizetype digitsStart = pos;
    char32_t value = 0;
    bool overflow = false;
    while (pos < text.size()) {
        const char16_t u = text[pos].unicode();
        int d = -1;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            d = (u | 0x20) - 'a' + 10;
        if (d < 0)
            break;
        if (pos - digitsStart >= longestNumericDigits)
            overflow = true;
        else
            value = value * char32_t(base) + char32_t(d);
        ++pos;
    }
    if (pos == digitsStart)
        return 0;
    if (pos < text.size() && text[pos] == QLatin1Char(';'))
        ++pos;
    if (overflow || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        *codePoint = 0xFFFD;
    else
        *codePoint = windows1252Replacement(value);
    return pos;
}

qsizetype HtmlEntities::decodeNamed(QStringView text, char32_t* codePoint)
{
    qsizetype length = 0;
    while (length < text.size() && length <= longestEntityName && isAsciiAlnum(text[length]))
        ++length;
    if (length == 0 || length > longestEntityName)
        return 0;
    const QByteArray name = text.first(length).toLatin1();
    const auto& table = entityTable();
    const auto found = table.constFind(QLatin1StringView(name));
    if (found == table.cend())
        return 0;
    if (length < text.size() && text[length] == QLatin1Char(';')) {
        *codePoint = found.value();
        return length + 1;
    }
    for (const char* legacy : entitiesWithoutSemicolon) {
        if (name == legacy) {
            *codePoint = found.value();
            return length;
        }
    }
    return 0;
}

} // namespace platform
