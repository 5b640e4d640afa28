#pragma once

#include "platform/core/ProcessHashSeed.h"
#include "platform/core/PropertyListWalker.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace platform {

// Encodes the elements a PropertyListWalker hands it as a binary property
// list ("bplist00"), in time linear in the size of the list.
//
// Equal scalars (strings, keys, numbers, dates, data, UIDs) are written once
// and shared by reference: each scalar's encoding is looked up in a hash
// table of the encodings written so far. Containers are never shared. Object
// numbers follow the walk: a container comes before its elements, a
// dictionary's keys before its values. References and offsets take the
// fewest bytes (1, 2, 4 or 8) that hold the largest of them, so containers
// are laid out only once the object count is known: the walk writes the
// scalars into the list and records containers' references, finish() writes
// the containers after the scalars, then the offset table.
class BinaryPropertyListWriter final : public PropertyListWalker::Sink {
public:
    // `seed` hashes the scalars (the process's, unless a test gives
    // another): the names of a folder's files are among them, and with a
    // seed their owner cannot know they cannot be chosen to collide. The
    // list written is the same whatever the seed.
    explicit BinaryPropertyListWriter(std::uint64_t seed = processHashSeed());

    // The hash of a scalar's encoding under `seed`: every bit depends on
    // every byte, so that linear probing over its low bits meets no clusters.
    static quint64 scalarHash(const char* bytes, quint64 length, std::uint64_t seed);

    void boolean(bool value) override;
    void integer(qint64 value) override;
    void real(double value) override;
    void string(const QString& value) override;
    void date(qint32 secondsSinceReferenceDate) override;
    void data(const QByteArray& value) override;
    void uid(quint32 value) override;
    void beginArray(qsizetype count) override;
    void endArray() override;
    void beginDictionary(qsizetype count) override;
    void key(const QString& key) override;
    void endDictionary() override;

    // The encoded list, once the walk is complete.
    QByteArray finish();

private:
    // An object of the list: a scalar whose encoding sits in out_ from
    // `start`, or a container whose references sit in references_ from
    // `start` (keys, then values).
    struct Object {
        quint64 start = 0;
        quint64 length = 0; // bytes of a scalar, elements of a container
        quint8 container = 0; // 0 for a scalar, else its marker nibble (0xA or 0xD)
    };
    // A container being filled: where its next key and next value go.
    struct Frame {
        quint64 nextKey = 0;
        quint64 nextValue = 0;
    };

    // Puts `object` in the next key or value slot of the container being filled.
    void place(quint32 object, bool isKey);
    // A scalar's encoding is appended to out_ between these two; the
    // second drops it again when an equal one was written before.
    void beginScalar();
    void endScalar(bool isKey);
    void encodeString(const QString& value, bool isKey);
    void beginContainer(quint8 marker, qsizetype count);
    void growTable();
    static quint64 referenceCount(const Object& container);
    static quint64 encodedSize(const Object& container, int referenceSize);

    std::vector<Object> objects_;
    QByteArray out_; // the header, then every distinct scalar
    // Object numbers fit 32 bits: four billion objects would not fit in memory.
    std::vector<quint32> references_;
    std::vector<Frame> frames_;
    qsizetype scalarStart_ = 0;
    // Open addressing over scalar objects. A slot holds the object number + 1
    // (0 when empty) and the low 32 bits of its hash, so that a probe past
    // another scalar rarely reads that scalar and growing needs no hashing.
    struct Slot {
        quint32 object = 0;
        quint32 check = 0;
    };
    std::vector<Slot> table_;
    quint64 scalarCount_ = 0;
    std::uint64_t seed_;
};

} // namespace platform
