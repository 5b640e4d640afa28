#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFileData;
class ComVantorel_FerloRankPredicate;

// Ranks a file among its siblings (the direct children of the folder that
// holds it, the file among them) by one attribute, for the top-N conditions
// ("the size is among the 5 largest in the folder").
//
// The ranked list holds one entry {"url": the file URL as text, "value": the
// file's plain value for the key} per sibling, largest value first; siblings
// with equal values keep the walk's order. Hidden siblings take part only
// with the context's "Scan Invisibles" (the ranking asks its walk for them
// only then), and
// when the condition being evaluated (the context's "Current Predicate", a
// ComVantorel_FerloRankPredicate) carries a rank filter, only those the filter
// accepts, each tested with the custom-token values the current file
// captured.
//
// Lists are kept for the pass in the execution context's "Sorted Values
// Caches": {folder path -> {cache key -> list}}, so each folder, key, filter
// and set of token values is ranked once per pass, and later changes to the
// siblings do not show.
class ComVantorel_FerloSiblingRanking {
public:
    static inline const QString urlKey = QStringLiteral("url");
    static inline const QString valueKey = QStringLiteral("value");

    // The ranked list of `file`'s siblings for `key`. Attribute reads of the
    // siblings may raise platform::FerloException; that goes to the caller.
    static platform::Array siblingsSortedByKey(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                               const QString& key);
    // The file's rank in that list and the list's length. Siblings with equal
    // values share the rank of the first of them (values 9, 7, 7, 3 rank 0, 1,
    // 1, 3). A file that is not in the list (the filter rejected it) has the
    // rank `notFound`.
    static void getRank(const std::shared_ptr<ComVantorel_FerloFileData>& file, quint64* rank, quint64* count,
                        const QString& key, quint64 notFound);

    // The key of a list in a folder's cache: the ranking key alone, or with a
    // filter "<key>:<<<<filter's format>>>", followed, when the current file
    // captured custom-token values, by ":" and their canonical text. The token
    // values feed the filter, so two files (or rules) whose tokens hold
    // different values never share a list.
    static QString cacheKey(const QString& key, const ComVantorel_FerloRankPredicate* filter,
                            const platform::Dictionary& tokenValues);

    // The order of two ranked values (wrappers count as the values they hold):
    // numbers by amount, dates by instant, strings by code unit; values of
    // different kinds by kind, with null (no value) lowest. -1, 0 or 1.
    static int compareValues(const platform::Value& left, const platform::Value& right);

    // The rank of the entry with `url` in a ranked list: the index of the
    // first entry whose value equals its value; -1 when no entry has `url`.
    static qsizetype rankOfURL(const platform::Array& ranked, const QString& url);

private:
    static platform::Array rankSiblings(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                        const platform::Dictionary& context, const QString& key,
                                        const std::shared_ptr<ComVantorel_FerloRankPredicate>& filter,
                                        const platform::Dictionary& tokenValues);
};
