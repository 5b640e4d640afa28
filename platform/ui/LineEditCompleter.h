#pragma once

#include "platform/ui/CompletionPopup.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLineEdit;

namespace platform::ui {

// Completes the word being typed in a line edit: the text between the last
// comma or white space before the caret and the caret. While the user
// types, the source is asked for the words that start with it and they show
// in a completion list below the field (CompletionPopup); Down and Up
// choose one, Enter or a click puts it in place of the word, Escape closes
// the list.
//
// The source may answer at once or later, and more than once (as more
// words become known), always on the field's thread. Every question has a
// generation: an answer to an earlier question (the user typed on since)
// is dropped.
class LineEditCompleter : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<void(const QStringList& words)>;
    using Source = std::function<void(const QString& prefix, Answer answer)>;

    static constexpr int maxRows = 200;

    LineEditCompleter(QLineEdit* field, Source source);

    CompletionPopup* popup() const { return popup_; }
    // The word the caret ends; empty when it stands after a separator.
    QString partialWord() const;
    // Puts `word` in place of the partial word.
    void complete(const QString& word);
    // Asks the source about the partial word now (as typing does).
    void refresh();
    quint64 generation() const { return generation_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const QStringList& words);
    qsizetype wordStart() const;

    QPointer<QLineEdit> field_;
    // The field as the object the filter watches, compared and never used:
    // while the field is destroyed (its focus leaving it) it is no longer a
    // line edit, and the guarded pointer's cast to one is undefined.
    const QObject* watchedField_ = nullptr;
    Source source_;
    CompletionPopup* popup_ = nullptr;
    QStringList words_;
    quint64 generation_ = 0;
};

} // namespace platform::ui
