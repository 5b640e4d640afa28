// A name pattern renders the names and dates of a file data from plain reads
// straight into one text (formattedStringForFile), where the general
// rendering (formattedStringFromTokens with the file data as value object)
// reads a value, renders it and joins the texts step by step. Both must give
// the same text for every pattern, option, item, time zone and locale; a token
// the plain reads cannot render (padding, replacements, an adjustment, another
// key, a path or counter token) renders the general way within the same
// pattern. Each reading has file data of its own, so neither leans on what
// the other read, and the files' modification time falls on another day in
// every zone east of Greenwich.

#include "model/files/FileData.h"
#include "model/tokens/DateFormatToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/TextReplacement.h"
#include "platform/core/DateComponentsValue.h"
#include "tests/model/engine/ScopedZone.h"
#include "tests/pemmet/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <exception>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <typeinfo>

using platform::Array;
using platform::Value;
using DateToken = ComVantorel_FerloDateFormatToken;
using Filename = ComVantorel_FerloFilenameFormatToken;
using Subformat = ComVantorel_FerloSubformat;
using TokenPtr = ComVantorel_FerloFormatToken::TokenPtr;

namespace {

// Odd names of every kind; the first is the one whose tokens are counted.
const char* const itemNames[] = {
    "file-000042.txt",
    "report.pdf",
    "no extension",
    ".hidden",
    "trailing.",
    "..two leading dots",
    "archive.tar.gz",
    "a:b.txt", // shown as "a/b.txt"
    "Ünïcödé résumé – 日本語.テキスト",
    "arabic ٣٤ and devanagari ७.txt",
    "e\u0301 decomposed.txt",
    "0007 leading zeros 1200.md",
    "folder.app/",
};

// 23:30 UTC on the Saturday before summer time begins in Europe: another day
// in every zone east of Greenwich.
constexpr time_t modifiedAt = 1711841400;

const quint64 optionSets[] = {0, 0x02, 0x10, 0x20, 0x40, 0x50, 0x52, 0x70};

const struct {
    const char* zone;
    const char* locale;
} calendars[] = {
    {"UTC", "en_US"},           {"Europe/Berlin", "de_DE"}, {"Pacific/Auckland", "fr_FR"},
    {"Asia/Tokyo", "ja_JP"},    {"Africa/Cairo", "ar_EG"},
};

std::shared_ptr<DateToken> part(const char* name, quint64 count, bool alternate = false)
{
    auto token = DateToken::tokenWithName(QLatin1String(name));
    token->setDigitCount(count);
    token->setUsesAlternateFormatString(alternate);
    return token;
}

TokenPtr token(const char* name)
{
    return Filename::tokenWithName(QLatin1String(name));
}

// A file-name token of its own reading `key` with `subformat`.
TokenPtr keyed(const char* key, Subformat subformat = Subformat::string())
{
    TokenPtr t = Filename::initWithName(QStringLiteral("read ") + QLatin1String(key));
    t->setValueKey(QLatin1String(key));
    t->setSubformat(subformat);
    return t;
}

TokenPtr with(TokenPtr t, const std::function<void(ComVantorel_FerloFormatToken&)>& change)
{
    change(*t);
    return t;
}

struct PatternCase {
    const char* what;
    std::function<Array()> make;
    // How many of its tokens render from plain reads for the first item with
    // the rename options, once the date patterns are kept.
    int plainTokens;
};

const PatternCase patternCases[] = {
    {"date prefix", [] { return Array{token("dateModified"), QStringLiteral(" "), token("name"), token("extension")}; },
     3},
    {"cases",
     [] {
         return Array{with(token("name"), [](auto& t) { t.setStringCase(1); }), QStringLiteral("|"),
                      with(token("name"), [](auto& t) { t.setStringCase(2); }), QStringLiteral("|"),
                      with(token("name"), [](auto& t) { t.setStringCase(3); })};
     },
     3},
    {"every plain text key",
     [] {
         return Array{keyed("name"),           QStringLiteral("|"), keyed("displayName"),
                      QStringLiteral("|"),     keyed("extension"),  QStringLiteral("|"),
                      keyed("displayBasename"), QStringLiteral("|"), keyed("displayExtension", Subformat::number()),
                      QStringLiteral("|"),     keyed("displaySmartExtension", Subformat())};
     },
     6},
    {"date parts with literals",
     [] {
         return Array{with(token("dateCreated"),
                           [](auto& t) {
                               t.setSubTokens(Array{part("dayOfWeek", 4), QStringLiteral(" / "), part("month", 3),
                                                    QStringLiteral(" 'q' "), part("year", 2), QStringLiteral(" "),
                                                    part("hour", 2, true), QStringLiteral(":"), part("minute", 2),
                                                    part("am/pm", 2), part("timezone", 3)});
                           }),
                      QStringLiteral(" "),
                      with(keyed("modificationDate", Subformat::date()), [](auto& t) {
                          t.setSubTokens(Array{part("weekOfYear", 2), QStringLiteral("."), part("dayOfYear", 3)});
                      })};
     },
     2},
    {"default date parts",
     [] { return Array{with(token("dateModified"), [](auto& t) { t.setSubTokens(Array{}); })}; }, 1},
    {"default values",
     [] {
         return Array{with(token("extension"), [](auto& t) { t.setDefaultValue(QStringLiteral("none/ever")); }),
                      QStringLiteral(" "),
                      with(token("dateModified"), [](auto& t) { t.setDefaultValue(Value(qint64(7))); })};
     },
     2},
    {"padded digits", [] { return Array{with(token("name"), [](auto& t) { t.setIntegerDigits(8); })}; }, 0},
    {"replacements",
     [] {
         return Array{with(token("name"), [](auto& t) {
             t.setTextReplacements({ComVantorel_FerloTextReplacement::textReplacementWithFindText(
                 QStringLiteral("e"), QStringLiteral("E/"))});
         })};
     },
     0},
    {"adjusted date",
     [] {
         platform::DateComponents oneDay;
         oneDay.day = 1;
         return Array{with(token("dateModified"),
                           [&](auto& t) { t.setValueAdjustment(platform::DateComponentsValue::make(oneDay)); }),
                      token("name")};
     },
     1},
    {"other keys and path tokens",
     [] {
         return Array{token("kind"), QStringLiteral("|"), with(token("sourceFolder"), [](auto& t) {
                          t.setAlternateFormatIndex(1);
                      }),
                      QStringLiteral("|"), token("sourceDomain"), token("pathSeparator"), token("extension")};
     },
     1},
    {"counter and separators",
     [] {
         return Array{QStringLiteral(".lead/ing "), token("name"), token("pathSeparator"), token("counter"),
                      QStringLiteral("sub/dir"), token("extension")};
     },
     2},
    {"kinds that do not match their keys",
     [] {
         return Array{keyed("displayName", Subformat::tokens(DateToken::formatClass())), QStringLiteral("|"),
                      keyed("dateModified"), QStringLiteral("|"), keyed("name", Subformat::listOf(Subformat::string())),
                      QStringLiteral("|"),
                      with(keyed("name"), [](auto& t) { t.setFormattedValue(QStringLiteral("x")); })};
     },
     0},
};

// Makes `name` (a folder when it ends in "/") with the fixed modification date.
QString made(const QTemporaryDir& dir, QString name)
{
    const bool folder = name.endsWith(QLatin1Char('/'));
    if (folder)
        name.chop(1);
    const QString path = dir.filePath(name);
    if (folder) {
        EXPECT_TRUE(QDir().mkpath(path));
    } else {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const timespec times[2] = {{modifiedAt, 0}, {modifiedAt, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    return path;
}

// The text, or what was thrown (the kind of an item that is gone cannot be
// read), in UTF-8 so that a difference reads as text.
std::string outcome(const std::function<QString()>& render)
{
    try {
        return render().toStdString();
    } catch (const std::exception& error) {
        return std::string("thrown: ") + error.what();
    }
}

std::string general(const Array& pattern, const QString& path, quint64 options)
{
    return outcome([&] {
        return Filename::formattedStringFromTokens(pattern, Value(ComVantorel_FerloFileData::fileDataWithPath(path)),
                                                   options);
    });
}

std::string plain(const Array& pattern, const QString& path, quint64 options)
{
    return outcome([&] {
        return Filename::formattedStringForFile(pattern, ComVantorel_FerloFileData::fileDataWithPath(path), options);
    });
}

int plainTokensOf(const Array& pattern, const QString& path, quint64 options)
{
    const auto data = ComVantorel_FerloFileData::fileDataWithPath(path);
    int count = 0;
    for (const Value& element : pattern) {
        const TokenPtr t = ComVantorel_FerloFormatToken::tokenIn(element);
        const auto* token = t.get();
        QString text;
        if (token && typeid(*token) == typeid(Filename)
            && static_cast<const Filename&>(*token).appendPlainText(*data, options, text))
            ++count;
    }
    return count;
}

class FilenamePlainRendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : itemNames)
            paths.append(made(dir, QString::fromUtf8(name)));
        // As long as a name may be (246 of 255 bytes), with digits in it.
        paths.append(made(dir, QString(120, QLatin1Char('L')) + QStringLiteral("0123456789") + QString(110, u'l')
                                   + QStringLiteral("\u00e9.txt")));
        // A file that is gone: names still read, dates do not.
        paths.append(made(dir, QStringLiteral("gone 12.txt")));
        ASSERT_TRUE(QFile::remove(paths.last()));
    }

    QTemporaryDir dir;
    QStringList paths;
};

} // namespace

TEST_F(FilenamePlainRendering, BothRenderingsGiveTheSameTextForEveryPatternItemOptionZoneAndLocale)
{
    for (const auto& calendar : calendars) {
        const ferlotest::ScopedZone zone(calendar.zone, calendar.locale);
        for (const PatternCase& c : patternCases) {
            // Fresh tokens for each calendar: the first rendering of each
            // item is the plain one, before any date pattern is kept.
            const Array pattern = c.make();
            for (const QString& path : paths)
                for (const quint64 options : optionSets) {
                    SCOPED_TRACE(std::string(calendar.locale) + " / " + c.what + " / " + path.toStdString() + " / "
                                 + std::to_string(options));
                    const std::string first = plain(pattern, path, options);
                    EXPECT_EQ(first, general(pattern, path, options));
                    EXPECT_EQ(plain(pattern, path, options), first);
                }
            SCOPED_TRACE(std::string(calendar.locale) + " / " + c.what);
            EXPECT_EQ(plainTokensOf(pattern, paths.first(), 0x50), c.plainTokens);
        }
    }
}

// The tokens of a pattern change in place in the editors; the plain
// rendering must see every change at the next rendering, as the general one does.
TEST_F(FilenamePlainRendering, ChangesToTheTokensShowInBothRenderingsAtOnce)
{
    const ferlotest::ScopedZone zone("Europe/Berlin", "de_DE");
    const TokenPtr date = token("dateModified");
    const TokenPtr name = token("name");
    const TokenPtr extension = token("extension");
    const auto day = part("dayOfMonth", 2);
    date->setSubTokens(Array{part("year", 4), QStringLiteral("-"), part("month", 2), QStringLiteral("-"), day});
    const Array pattern{date, QStringLiteral(" "), name, extension};
    const std::function<void()> steps[] = {
        [] {},
        [&] { day->setDigitCount(1); },
        [&] { date->setSubTokens(Array{part("month", 4), QStringLiteral(" "), part("year", 4)}); },
        [&] { name->setStringCase(3); },
        [&] { name->setIntegerDigits(9); },
        [&] { name->setIntegerDigits(0); },
        [&] { extension->setValueKey(QStringLiteral("displayName")); },
        [&] { extension->setDefaultValue(QStringLiteral("none")); },
        [&] { date->setName(QStringLiteral("dateCreated")); },
        [&] { date->setSubformat(Subformat::string()); },
    };
    int step = 0;
    for (const auto& change : steps) {
        change();
        for (const QString& path : paths) {
            SCOPED_TRACE("step " + std::to_string(step) + " / " + path.toStdString());
            EXPECT_EQ(plain(pattern, path, 0x50), general(pattern, path, 0x50));
        }
        ++step;
    }
}

// A date that cannot be read is logged (in debug mode) once for each
// rendering, whichever way it goes: before its date pattern is kept, and after.
TEST_F(FilenamePlainRendering, ADateThatCannotBeReadIsLoggedOnceForEachRendering)
{
    const QString gone = paths.last();
    const auto lines = [&](const std::function<void()>& render) {
        const PemmetLogCapture log(true);
        render();
        return log.text().count(QStringLiteral("Could not get modification date"));
    };
    const Array generalPattern{token("dateModified"), QStringLiteral(" "), token("name")};
    const Array plainPattern{token("dateModified"), QStringLiteral(" "), token("name")};
    EXPECT_EQ(lines([&] { general(generalPattern, gone, 0x50); }), 1);
    EXPECT_EQ(lines([&] { plain(plainPattern, gone, 0x50); }), 1);
    EXPECT_EQ(lines([&] { plain(plainPattern, gone, 0x50); }), 1);
}
