#include "platform/system/DesktopKeyFile.h"

#include "platform/system/SmallFileReader.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace platform {

namespace {

bool isValidGroupName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// Resolves the escapes of one value; with `inList`, an unescaped ";" ends an
// element and "\;" stands for ";".
QStringList decode(const QString& raw, bool inList)
{
    QStringList elements;
    QString current;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char(';') && inList) {
            if (!current.isEmpty())
                elements.append(current);
            current.clear();
            continue;
        }
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            current.append(c);
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 's': current.append(QLatin1Char(' ')); break;
        case 'n': current.append(QLatin1Char('\n')); break;
        case 't': current.append(QLatin1Char('\t')); break;
        case 'r': current.append(QLatin1Char('\r')); break;
        case '\\': current.append(QLatin1Char('\\')); break;
        case ';':
            if (!inList)
                current.append(QLatin1Char('\\'));
            current.append(QLatin1Char(';'));
            break;
        default: // unknown escapes stay as written
            current.append(QLatin1Char('\\'));
            current.append(next);
        }
    }
    if (!current.isEmpty() || !inList)
        elements.append(current);
    return elements;
}

} // namespace

DesktopKeyFile DesktopKeyFile::parse(const QByteArray& text)
{
    DesktopKeyFile file;
    qsizetype current = -1;
    int number = 0;
    for (QByteArray line : text.split('\n')) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        file.parseLine(line, number, &current);
    }
    return file;
}

void DesktopKeyFile::parseLine(const QByteArray& bytes, int number, qsizetype* current)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString line = decoder(bytes);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return;
    if (decoder.hasError() || bytes.contains('\0')) {
        skippedLines_.append(number);
        return;
    }
    if (trimmed.startsWith(QLatin1Char('['))) {
        const QString name = trimmed.mid(1, trimmed.size() - 2);
        if (!trimmed.endsWith(QLatin1Char(']')) || !isValidGroupName(name)) {
            skippedLines_.append(number);
            *current = -1; // keys below a broken header belong to no group
            return;
        }
        *current = groupIndex_.value(name, -1);
        if (*current < 0) {
            *current = groups_.size();
            groups_.append(Group{name, {}, {}});
            groupIndex_.insert(name, *current);
        }
        return;
    }
    // Lenient about key characters: mimeapps.list keys are MIME types ("a/b+c").
    static const QRegularExpression keyPattern(QStringLiteral("^[^\\s=\\[\\]]+(\\[[^\\[\\]=]+\\])?$"));
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString key = equals < 0 ? QString() : line.left(equals).trimmed();
    if (*current < 0 || equals < 0 || !keyPattern.match(key).hasMatch()) {
        skippedLines_.append(number);
        return;
    }
    Group& group = groups_[*current];
    if (group.index.contains(key))
        return;
    QString value = line.mid(equals + 1);
    qsizetype start = 0;
    while (start < value.size() && (value.at(start) == QLatin1Char(' ') || value.at(start) == QLatin1Char('\t')))
        ++start;
    group.index.insert(key, group.entries.size());
    group.entries.append({key, value.mid(start)});
}

std::optional<DesktopKeyFile> DesktopKeyFile::load(const QString& path, Error* error)
{
    QByteArray text;
    if (!SmallFileReader::read(path, maxFileSize, &text, error))
        return std::nullopt;
    return parse(text);
}

const DesktopKeyFile::Group* DesktopKeyFile::group(const QString& name) const
{
    const qsizetype index = groupIndex_.value(name, -1);
    return index < 0 ? nullptr : &groups_.at(index);
}

QStringList DesktopKeyFile::groups() const
{
    QStringList answer;
    for (const Group& g : groups_)
        answer.append(g.name);
    return answer;
}

QStringList DesktopKeyFile::keys(const QString& name) const
{
    QStringList answer;
    if (const Group* g = group(name))
        for (const auto& entry : g->entries)
            answer.append(entry.first);
    return answer;
}

bool DesktopKeyFile::hasKey(const QString& name, const QString& key) const
{
    const Group* g = group(name);
    return g && g->index.contains(key);
}

QString DesktopKeyFile::rawValue(const QString& name, const QString& key) const
{
    const Group* g = group(name);
    if (!g)
        return {};
    const qsizetype index = g->index.value(key, -1);
    return index < 0 ? QString() : g->entries.at(index).second;
}

QString DesktopKeyFile::string(const QString& name, const QString& key) const
{
    return unescape(rawValue(name, key));
}

QString DesktopKeyFile::localisedKey(const QString& name, const QString& key, const QString& locale) const
{
    for (const QString& variant : localeVariants(locale)) {
        const QString candidate = key + QLatin1Char('[') + variant + QLatin1Char(']');
        if (hasKey(name, candidate))
            return candidate;
    }
    return key;
}

QString DesktopKeyFile::localeString(const QString& name, const QString& key, const QString& locale) const
{
    return string(name, localisedKey(name, key, locale));
}

QStringList DesktopKeyFile::stringList(const QString& name, const QString& key) const
{
    return splitList(rawValue(name, key));
}

QStringList DesktopKeyFile::localeStringList(const QString& name, const QString& key, const QString& locale) const
{
    return splitList(rawValue(name, localisedKey(name, key, locale)));
}

bool DesktopKeyFile::boolean(const QString& name, const QString& key, bool fallback) const
{
    const QString value = rawValue(name, key).trimmed();
    if (value == QLatin1String("true") || value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("0"))
        return false;
    return fallback;
}

QString DesktopKeyFile::escape(const QString& value)
{
    QString escaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        case ' ': escaped += i == 0 ? QStringLiteral("\\s") : QStringLiteral(" "); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString DesktopKeyFile::unescape(const QString& raw)
{
    return decode(raw, false).value(0);
}

QStringList DesktopKeyFile::splitList(const QString& raw)
{
    return decode(raw, true);
}

QStringList DesktopKeyFile::localeVariants(const QString& locale)
{
    // lang_COUNTRY.ENCODING@MODIFIER; the encoding never takes part in matching.
    QString rest = locale.trimmed();
    QString modifier;
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        rest.truncate(dot);
    const QString lang = rest.section(QLatin1Char('_'), 0, 0);
    const QString country = rest.contains(QLatin1Char('_')) ? rest.section(QLatin1Char('_'), 1) : QString();
    if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX"))
        return {};
    QStringList variants;
    if (!country.isEmpty() && !modifier.isEmpty())
        variants.append(lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier);
    if (!country.isEmpty())
        variants.append(lang + QLatin1Char('_') + country);
    if (!modifier.isEmpty())
        variants.append(lang + QLatin1Char('@') + modifier);
    variants.append(lang);
    return variants;
}

QString DesktopKeyFile::messagesLocale(const QProcessEnvironment& environment)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment.value(QLatin1String(name));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace platform
