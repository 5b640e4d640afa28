#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>
#include <QStringList>

#include <vector>

// Puts completion words in the order a person reads a list: by the
// locale's collation, case and accents only breaking ties, and digits by
// the number they spell ("file-2" before "file-10").
//
// Each word carries its collation key, so that lists sorted on a reading
// thread are merged on the main thread by comparing bytes, without
// collating again. A collator is not shared between threads: each thread
// makes its own ComVantorel_FerloCompletionOrder; keys of any of them
// compare alike.
class ComVantorel_FerloCompletionOrder {
public:
    struct Word {
        QString text;
        QCollatorSortKey key;
    };
    using Words = std::vector<Word>;

    ComVantorel_FerloCompletionOrder();

    // `texts` with their keys, sorted.
    Words sorted(const QStringList& texts) const;
    // Adds `more` (sorted) to `into` (sorted), keeping it sorted.
    static void merge(Words& into, Words more);
    // Adds one text in its place.
    void insert(Words& into, const QString& text) const;

    // The texts of `lists` (each sorted) that start with `prefix`, without
    // regard to case, in one sorted list, each text once.
    static QStringList matching(const std::vector<const Words*>& lists, const QString& prefix);

    static QStringList texts(const Words& words);
    static bool before(const Word& a, const Word& b);

private:
    QCollator collator_;
};
