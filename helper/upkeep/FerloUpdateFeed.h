#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The update feed: an RSS 2.0 document whose items each announce one release,
//   <item><title>Ferlo 1.4</title><version>1.4</version>
//         <link>https://.../releases/1.4</link></item>
// The helper only reads it: a newer version is offered with its page, and
// installing it is the package manager's job. Nothing the feed names is
// downloaded or run.
//
// What is refused, each with an error that says why: an address that is not
// http or https; a redirect from a plain-HTTP feed, and any redirect away
// from https; an answer over maxFeedBytes; an HTTP error; XML that is not
// well formed, has a document type declaration (entities), or is not an RSS
// channel. Items without a version or with a page that is not http(s) are
// skipped.
class FerloUpdateFeed {
    Q_DECLARE_TR_FUNCTIONS(FerloUpdateFeed)

public:
    struct Item {
        QString title;
        QString version;
        QUrl page;
    };

    static constexpr qsizetype maxFeedBytes = 1024 * 1024;
    static constexpr int timeoutSeconds = 60;

    FerloUpdateFeed() = delete;

    // The feed's bytes; blocks (run it off the main thread).
    static std::optional<QByteArray> fetch(const QUrl& url, platform::Error* error = nullptr);
    static std::optional<QList<Item>> parse(const QByteArray& xml, platform::Error* error = nullptr);
    // The newest item newer than `currentVersion`, if any.
    static std::optional<Item> newestUpdate(const QList<Item>& items, const QString& currentVersion);
};
