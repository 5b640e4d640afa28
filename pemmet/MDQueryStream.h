#pragma once

#include "pemmet/SavedSearch.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The results of a saved search (see ComVantorel_PemmetSavedSearch for the
// file), found by walking its scopes, and a stream of the changes to them.
//
// The walk visits every item below each scope (not the scope itself; a
// scope that is a symbolic link is followed, as the user named it), in
// name order, folders before their contents. It follows no symbolic link
// below a scope: a link is an item of its own. It skips hidden items (names
// beginning with ".", our lock files among them) and their contents, items
// whose names a path cannot hold, and folders deeper than maxDepth; it stops
// after visiting maxVisitedItems items, so a search over a huge tree costs a
// known amount. Folders that cannot be read are left out.
//
// There is no indexer to tell us about changes: refresh() runs the search
// again, and while the stream is started it tells the delegate which paths
// appeared, disappeared or changed (in size or modification time) since the
// run before, as one event {"paths": [paths...], "date": now}.
class ComVantorel_PemmetMDQueryStream {
public:
    using Delegate = std::function<void(ComVantorel_PemmetMDQueryStream& stream, const platform::Array& events)>;

    static constexpr qsizetype defaultMaxVisitedItems = 200000;
    static constexpr int maxDepth = 64;

    // The stream of the saved search in the file at `path`; none with
    // *error when the file is missing or malformed. `delegate` may be empty.
    static std::shared_ptr<ComVantorel_PemmetMDQueryStream>
    initWithSavedSearchAtPath(const QString& path, Delegate delegate, platform::Error* error);

    const QString& path() const { return path_; }
    const ComVantorel_PemmetSavedSearch& search() const { return search_; }

    // Runs the search as the starting point of the changes the delegate
    // hears about; true once the stream runs (also when already running).
    bool start();
    void stop();
    bool isRunning() const { return running_; }

    // Runs the search again; see the class comment.
    void refresh();

    // The result paths of the latest run, in walk order; the search runs
    // first when it has never run.
    QStringList resultURLEnumerator();

    // Whether the latest run stopped at the bound on visited items.
    bool wasTruncated() const { return truncated_; }
    void setMaxVisitedItems(qsizetype count) { maxVisitedItems_ = count; }

private:
    // What tells a changed result: modification time and size.
    struct Stamp {
        double modified = 0;
        qint64 size = -1;
        bool operator==(const Stamp&) const = default;
    };
    struct Walk;

    ComVantorel_PemmetMDQueryStream(QString path, ComVantorel_PemmetSavedSearch search, Delegate delegate);
    void run();
    void walkScope(const QString& scope, Walk* walk);
    // Adds the item to the results when it meets the criteria.
    void consider(const QString& path, Walk* walk) const;
    QStringList changesSince(const QHash<QString, Stamp>& before) const;

    QString path_;
    ComVantorel_PemmetSavedSearch search_;
    Delegate delegate_;
    qsizetype maxVisitedItems_ = defaultMaxVisitedItems;
    bool running_ = false;
    bool hasRun_ = false;
    bool truncated_ = false;
    QStringList results_;
    QHash<QString, Stamp> stamps_;
};
