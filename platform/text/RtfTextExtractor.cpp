#include "platform/text/RtfTextExtractor.h"

#include "platform/text/CharsetDecoder.h"
#include "platform/text/TextAccumulator.h"

#include <QByteArray>
#include <QLatin1StringView>

#include <vector>

namespace platform {

namespace {

constexpr std::size_t maximumGroupDepth = 512;
constexpr qsizetype longestControlWord = 32;
constexpr int longestParameterDigits = 10;
// Plain bytes are decoded in batches; a batch only ends after an ASCII byte so
// that no double-byte character is split.
constexpr qsizetype byteBatch = 64 * 1024;

// Destinations whose content is not body text.
const char* const skippedDestinations[] = {
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "objdata", "header", "headerl", "headerr",
    "headerf", "footer", "footerl", "footerr", "footerf", "themedata", "colorschememapping", "latentstyles",
    "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator", "filetbl", "revtbl",
    "pgdsctbl", "fldinst", "bkmkstart", "bkmkend", "nonshppict", "mmathPr", "xe", "tc", "private", "userprops",
    "docvar", "listtext", "pntext",
};

struct CharacterWord {
    const char* word;
    char32_t codePoint;
};

const CharacterWord characterWords[] = {
    {"tab", '\t'}, {"cell", '\t'}, {"nestcell", '\t'}, {"emdash", 0x2014}, {"endash", 0x2013},
    {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}, {"zwj", 0x200D}, {"zwnj", 0x200C},
};

struct Group {
    bool skip = false;
    int unicodeFallbackLength = 1;
};

class RtfScanner {
public:
    RtfScanner(QByteArrayView rtf, TextAccumulator* out) : rtf_(rtf), out_(out) {}

    void run()
    {
        while (pos_ < rtf_.size() && !out_->isFull() && !stopped_) {
            const char c = rtf_[pos_];
            if (c == '{') {
                ++pos_;
                openGroup();
            } else if (c == '}') {
                ++pos_;
                closeGroup();
            } else if (c == '\\') {
                ++pos_;
                control();
            } else {
                ++pos_;
                if (c != '\r' && c != '\n')
                    textByte(c);
            }
        }
        flushBytes();
    }

private:
    void openGroup()
    {
        flushBytes();
        if (stack_.size() >= maximumGroupDepth) {
            stopped_ = true;
            return;
        }
        stack_.push_back(group_);
    }

    void closeGroup()
    {
        flushBytes();
        if (stack_.empty()) {
            stopped_ = true;
            return;
        }
        group_ = stack_.back();
        stack_.pop_back();
        fallbackToSkip_ = 0;
    }

    // The characters after \uN are a fallback for readers without Unicode; each
    // plain byte, \'hh or control sequence counts as one.
    bool consumeFallback()
    {
        if (fallbackToSkip_ == 0)
            return false;
        --fallbackToSkip_;
        return true;
    }

    void textByte(char c)
    {
        if (consumeFallback() || group_.skip)
            return;
        pending_.append(c);
        if (pending_.size() >= byteBatch && static_cast<unsigned char>(c) < 0x80)
            flushBytes();
    }

    void emitCodePoint(char32_t codePoint)
    {
        if (group_.skip)
            return;
        flushBytes();
        out_->appendCodePoint(codePoint);
    }

    // \uN gives UTF-16 code units, so characters beyond the BMP arrive as two of them.
    void emitCodeUnit(char16_t unit)
    {
        if (group_.skip)
            return;
        flushBytes();
        out_->append(QChar(unit));
    }

    void flushBytes()
    {
        if (pending_.isEmpty())
            return;
        QString text;
        if (!CharsetDecoder::decodeAs(pending_, codePage_.constData(), &text))
            CharsetDecoder::decodeAs(pending_, "windows-1252", &text);
        out_->append(text);
        pending_.clear();
    }

    void control()
    {
        if (pos_ >= rtf_.size())
            return;
        const char c = rtf_[pos_];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            controlWord();
        } else if (c == '\'') {
            hexByte();
        } else {
            ++pos_;
            controlSymbol(c);
        }
    }

    void hexByte()
    {
        ++pos_;
        if (pos_ + 2 > rtf_.size())
            return;
        bool ok = false;
        const int value = QByteArray(rtf_.sliced(pos_, 2).data(), 2).toInt(&ok, 16);
        pos_ += 2;
        if (ok)
            textByte(static_cast<char>(value));
    }

    void controlSymbol(char c)
    {
        if (c == '\\' || c == '{' || c == '}') {
            textByte(c);
            return;
        }
        if (consumeFallback())
            return;
        if (c == '*')
            group_.skip = true;
        else if (c == '~')
            emitCodePoint(0xA0);
        else if (c == '_')
            emitCodePoint(0x2011);
        else if (c == '\n' || c == '\r')
            emitCodePoint('\n');
    }

    void controlWord()
    {
        const qsizetype start = pos_;
        while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_])))
            ++pos_;
        const QByteArray word = rtf_.sliced(start, qMin(pos_ - start, longestControlWord)).toByteArray();
        bool negative = false;
        if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        long long parameter = 0;
        int digits = 0;
        while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) {
            if (digits++ < longestParameterDigits)
                parameter = parameter * 10 + (rtf_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            parameter = -parameter;
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ')
            ++pos_;
        if (word == "bin") {
            // Raw binary data follows; it is never text and may contain braces.
            pos_ += static_cast<qsizetype>(qBound<long long>(0, parameter, rtf_.size() - pos_));
            return;
        }
        if (consumeFallback())
            return;
        applyWord(word, digits > 0, parameter);
    }

    void applyWord(const QByteArray& word, bool hasParameter, long long parameter)
    {
        for (const char* destination : skippedDestinations) {
            if (word == destination) {
                group_.skip = true;
                return;
            }
        }
        for (const CharacterWord& character : characterWords) {
            if (word == character.word) {
                emitCodePoint(character.codePoint);
                return;
            }
        }
        if (word == "par" || word == "line") {
            emitCodePoint('\n');
        } else if (word == "sect" || word == "page" || word == "row") {
            if (!group_.skip) {
                flushBytes();
                out_->endLine();
            }
        } else if (word == "u" && hasParameter) {
            emitCodeUnit(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter));
            fallbackToSkip_ = group_.unicodeFallbackLength;
        } else if (word == "uc" && hasParameter) {
            group_.unicodeFallbackLength = int(qBound(0LL, parameter, 16LL));
        } else if (word == "ansicpg" && hasParameter) {
            setCodePage(parameter);
        } else if (word == "mac") {
            codePage_ = "macintosh";
        } else if (word == "pc") {
            codePage_ = "ibm-437";
        } else if (word == "pca") {
            codePage_ = "ibm-850";
        }
    }

    // ICU knows most Windows code pages as "windows-N", some only as "cpN".
    void setCodePage(long long number)
    {
        QString probe;
        for (const char* prefix : {"windows-", "cp"}) {
            const QByteArray name = prefix + QByteArray::number(number);
            if (CharsetDecoder::decodeAs(QByteArrayView(), name.constData(), &probe)) {
                codePage_ = name;
                return;
            }
        }
    }

    QByteArrayView rtf_;
    TextAccumulator* out_;
    qsizetype pos_ = 0;
    std::vector<Group> stack_;
    Group group_;
    QByteArray pending_;
    QByteArray codePage_ = "windows-1252";
    int fallbackToSkip_ = 0;
    bool stopped_ = false;
};

} // namespace

void RtfTextExtractor::extract(QByteArrayView rtf, TextAccumulator* out)
{
    RtfScanner(rtf, out).run();
}

} // namespace platform
