#pragma once

#include <QString>

// The direct text search of text-content conditions: whether a document's
// text holds a word that begins with the searched text, the way a search
// field finds words: letter case and accents play no part on either side
// ("resume" finds "Résumé", "STRASSE" finds "Straße").
//
// Both texts are folded with ICU before they are compared: decomposed
// (NFD), stripped of combining marks, and case-folded (full folding, so
// "ß" becomes "ss"). Thread-safe.
class ComVantorel_FerloTextSearch {
public:
    ComVantorel_FerloTextSearch() = delete;

    // `text` without case and accents (see the class comment).
    static QString folded(const QString& text);

    // Whether `text` holds `searched` at the start of a word (a regular
    // expression word boundary before it), both folded.
    static bool containsWordStartingWith(const QString& text, const QString& searched);
};
