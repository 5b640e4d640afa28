#pragma once

#include "platform/core/ProcessHashSeed.h"
#include "platform/core/Value.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace platform {

// While one list is read, gives every distinct short text one QString, so
// that the copies of a text share its characters: the keys of records, the
// kinds and rule signatures that recur, and the texts a file database
// holds twice (an entry's name, the key of its record and the value of its
// file map entry; an identifier, the value in the record and the key in
// the map). Each text then costs one allocation however often it occurs.
//
// The table holds a reference to every text it gave out, for as long as it
// lives: a reader keeps it for one reading. It is made to cost little beside
// the texts, since a file database's reading peaks with it full: 4 bytes a
// slot and one Value a text (two words, where a QString takes three), in
// blocks rather than one growing array.
class SharedTextTable {
public:
    // Texts longer than this are not shared (they seldom repeat), nor any
    // text once the table holds maxTexts.
    static constexpr std::size_t maxLength = 256;
    static constexpr std::size_t maxTexts = (std::size_t(1) << 24) - 1;

    // An empty table hashing with `seed` (the process's, unless a test
    // gives another). A list read from a folder holds names its owner
    // chose: with a seed they cannot know, no set of names makes every
    // text look up every other.
    explicit SharedTextTable(std::uint64_t seed = processHashSeed()) : seed_(seed) {}

    // The hash of an ASCII text's bytes under `seed`, and of any text: a
    // text of ASCII characters hashes as its bytes, so that one read from
    // bytes and one decoded from references meet.
    static std::uint32_t hashOf(std::string_view ascii, std::uint64_t seed);
    static std::uint32_t hashOf(QStringView text, std::uint64_t seed);

    // Makes room for `texts` texts at once (up to maxTexts), before the
    // first is added; later the table grows as it fills.
    void reserve(std::size_t texts);
    // The shared text spelled by `ascii`, which holds ASCII characters only.
    QString ascii(std::string_view ascii);
    // The same, answering `likely` (a text this table gave out) when it is
    // that text without looking it up: for a reader that can tell which
    // text probably comes next.
    QString ascii(std::string_view ascii, const QString& likely);
    // The shared text equal to `text`.
    QString text(QString text);
    // Makes `text` the one given out for its characters from now on: the
    // program's own keys (literals, whose characters are never freed nor
    // counted), seeded before a reading, make the keys read equal to them
    // by address, so that looking a record's keys up reads no characters.
    void seed(const QString& text);

private:
    // The position + 1 of the text equal to `ascii` (or `*text`), or 0.
    std::size_t find(std::uint32_t hash, std::string_view ascii, const QString* text) const;
    QString add(std::uint32_t hash, QString text);
    void place(std::uint32_t hash, std::size_t position);
    void grow();

    // Open addressing, at most half full: per slot 8 bits of the text's
    // hash (the rest of it places the slot) and its position + 1 (0: empty).
    std::vector<std::uint32_t> slots_;
    std::deque<Value> texts_;
    std::uint64_t seed_;
};

} // namespace platform
