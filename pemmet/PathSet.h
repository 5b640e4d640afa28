#pragma once

#include "platform/core/Object.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A set of changed paths, each with a depth that says how much of the tree
// at that path is concerned:
//   0  the item itself,
//   1  the item and its direct children,
//   -1 the item and its whole subtree.
// Depths order by breadth: 0 < 1 < -1.
//
// Coalescing decides what adding keeps:
// - KeepAll (0): every path added stays; a path added twice keeps the
//   broader of its depths.
// - DropCovered (1): the same, and an entry that a broader entry already
//   covers is not kept ("/a" at -1 absorbs "/a/b" at any depth; "/a" at 1
//   absorbs "/a/b" at 0), so the set stays minimal.
//
// Paths are standardised when added and when asked about (see
// pemmetStandardizedPath); tests work by whole components, so "/a/bc" is not
// under "/a/b". With resolvesSymlinks, added paths also have their symbolic
// links resolved; queries are taken as given.
//
// Keyed coding keys: "paths" (dictionary from path to depth), "coalescing"
// (integer 0 or 1), "resolvesSymlinks" (bool).
class ComVantorel_PemmetPathSet final : public platform::Object {
public:
    enum Coalescing : int { KeepAll = 0, DropCovered = 1 };
    static constexpr int itemDepth = 0;
    static constexpr int childrenDepth = 1;
    static constexpr int subtreeDepth = -1;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_PemmetPathSet"); }

    explicit ComVantorel_PemmetPathSet(Coalescing coalescing = KeepAll, bool resolvesSymlinks = false);

    // Adds `path` with the whole subtree (depth -1): a path reported without
    // a depth is taken at its broadest, so that no change below it is missed.
    void addPath(const QString& path);
    // Adds `path` with `depth`; a depth other than 0 and 1 counts as -1
    // (the broadest, never losing a change). An empty path is ignored.
    void addPath(const QString& path, int depth);
    // Adds every entry of `other` with its depth, under this set's rules.
    void addPathsFromPathSet(const ComVantorel_PemmetPathSet& other);

    // The depth stored for exactly this path, or none.
    std::optional<int> depthForPath(const QString& path) const;
    // True when some entry concerns the item at `path`: the path itself, a
    // parent at depth 1 or -1, or any ancestor at depth -1.
    bool coversPath(const QString& path) const;
    // True when some entry lies strictly below `path`.
    bool containsDescendantOfPath(const QString& path) const;

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype count() const { return entries_.size(); }
    // The paths, sorted.
    QStringList pathSet() const { return entries_.keys(); }
    // Calls `block` with each path (sorted) and its depth until it sets *stop.
    void enumeratePathsWithBlock(const std::function<void(const QString& path, int depth, bool* stop)>& block) const;

    Coalescing coalescing() const { return coalescing_; }
    bool resolvesSymlinks() const { return resolvesSymlinks_; }

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // "{/a: -1, /a/b: 0}", sorted by path.
    QString description() const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    void insert(const QString& standardizedPath, int depth);
    bool isCoveredByEntry(const QString& path, int depth) const;
    void dropEntriesCoveredBy(const QString& path, int depth);

    QMap<QString, int> entries_;
    Coalescing coalescing_ = KeepAll;
    bool resolvesSymlinks_ = false;
};
