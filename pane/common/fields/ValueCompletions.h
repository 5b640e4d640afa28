#pragma once

#include "pane/common/fields/CompletionOrder.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

// The words a condition's value field completes, for one opening of the
// rule editor sheet: the values the items of the rule's folder have for the
// row's attribute (whole values and their words), the words of every loaded
// rule's conditions and actions and of the values the user entered since,
// and, for the tags attribute, the tags known. The words come in one list,
// in the order a person reads them (ComVantorel_FerloCompletionOrder): the
// folder's values are put in that order on the reading thread, batch by
// batch, and only merged on the main thread.
//
// A folder's values for an attribute are read once, off the main thread, on
// plain copies of the folder's path and the key: the items in the order the
// folder lists them, a small first batch so that suggestions show at once,
// then larger ones. Each batch comes back by a queued call; a batch for a
// reading that was dropped (the sheet ended) is dropped too. While a reading
// runs, a question is answered with what is known and again after every
// batch, until the reading ends.
class ComVantorel_FerloValueCompletions : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<void(const QStringList& words)>;

    static constexpr int firstBatch = 32;
    static constexpr int batchSize = 512;
    // Longer values are offered by their words only.
    static constexpr int maxValueLength = 80;

    // `folderPath` may be empty (no folder: no values). `ruleWords` are the
    // loaded rules' words, `tags` the tags known.
    ComVantorel_FerloValueCompletions(QString folderPath, QStringList ruleWords, QStringList tags,
                                      QObject* parent = nullptr);
    ~ComVantorel_FerloValueCompletions() override;

    // Runs the readings on `pool` (the global pool unless set).
    void setThreadPool(QThreadPool* pool) { pool_ = pool; }

    // The known words for `attributeKey` (empty: none of the folder's) that
    // start with `prefix`, without regard to case, each once, in reading
    // order. `answer` runs on this object's thread, at once and again
    // as more values arrive.
    void completions(const QString& attributeKey, const QString& prefix, Answer answer);
    // The words of a value the user entered join the rule words.
    void addWords(const QString& text);

    // The folder's values for `attributeKey` read so far (in reading order),
    // and whether all are.
    QStringList folderValues(const QString& attributeKey) const;
    bool isRead(const QString& attributeKey) const;

    static bool isTagsAttribute(const QString& attributeKey);

signals:
    // A batch of `attributeKey`'s values arrived.
    void valuesArrived(const QString& attributeKey);

private:
    using Words = ComVantorel_FerloCompletionOrder::Words;
    struct Reading {
        Words values;
        bool done = false;
        // The latest question waiting for more values.
        QString prefix;
        Answer waiting;
    };

    void startReading(const QString& attributeKey);
    void takeBatch(const QString& attributeKey, Words values, bool done);
    QStringList matching(const QString& attributeKey, const QString& prefix) const;

    QString folderPath_;
    ComVantorel_FerloCompletionOrder order_;
    Words ruleWords_;
    QSet<QString> knownRuleWords_;
    Words tags_;
    QHash<QString, Reading> readings_;
    std::shared_ptr<std::atomic_bool> stop_ = std::make_shared<std::atomic_bool>(false);
    QThreadPool* pool_ = nullptr;
};
