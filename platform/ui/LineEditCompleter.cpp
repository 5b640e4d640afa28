/*
 * Offers completions for the word that ends at the caret of a line edit. An edit runs refresh(),
 * which asks the source; show() filters the answer into words_, and the popup's rows keep that
 * order, so a chosen row number leads back to the word for complete(). The generation counter ties
 * answers to questions: a new question, a completion and loss of focus each raise it, and an
 * answer carrying an older number is dropped.
 */
#include "platform/ui/LineEditCompleter.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace platform::ui {

namespace {

bool isSeparator(QChar character)
{
    return character == QLatin1Char(',') || character.isSpace();
}

} // namespace

LineEditCompleter::LineEditCompleter(QLineEdit* field, Source source)
    : QObject(field), field_(field), watchedField_(field), source_(std::move(source)),
      popup_(new CompletionPopup(field, QStringLiteral("valueCompletions"), tr("Suggestions")))
{
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, &LineEditCompleter::refresh);
    connect(popup_, &CompletionPopup::rowChosen, this, [this](int row) {
        if (row >= 0 && row < words_.size())
            complete(words_.at(row));
    });
}

qsizetype LineEditCompleter::wordStart() const
{
    const QString text = field_->text();
    qsizetype start = field_->cursorPosition();
    // With "red, gr" and the caret at 7, the scan stops at 5 behind the space, so the partial word
    // is "gr". Text after the caret is not looked at and survives a completion.
    while (start > 0 && !isSeparator(text.at(start - 1)))
        --start;
    return start;
}

QString LineEditCompleter::partialWord() const
{
    if (!field_)
        return QString();
    const qsizetype start = wordStart();
    return field_->text().mid(start, field_->cursorPosition() - start);
}

void LineEditCompleter::complete(const QString& word)
{
    if (!field_)
        return;
    // Voids the question still open, whose answer would otherwise offer words for text that is
    // about to be replaced.
    ++generation_;
    const qsizetype start = wordStart();
    QString text = field_->text();
    const qsizetype end = field_->cursorPosition();
    text.replace(start, end - start, word);
    field_->setText(text);
    field_->setCursorPosition(int(start + word.size()));
    // As typing does: whoever reads the field hears of it.
    emit field_->textEdited(field_->text());
    // The signal above also runs refresh() through the constructor's connection, and a source that
    // answers at once may show the list again, so closing has to come last.
    popup_->close();
}

void LineEditCompleter::refresh()
{
    const quint64 asked = ++generation_;
    const QString word = partialWord();
    if (word.isEmpty() || !source_) {
        popup_->close();
        return;
    }
    // The source may keep the callback longer than this object lives; the guarded pointer turns
    // such a late answer into nothing.
    QPointer<LineEditCompleter> self(this);
    source_(word, [self, asked](const QStringList& words) {
        if (self && self->generation_ == asked)
            self->show(words);
    });
}

void LineEditCompleter::show(const QStringList& words)
{
    // Read afresh, not taken from the question, because the caret can move without an edit and so
    // without a new generation.
    const QString typed = partialWord();
    words_.clear();
    for (const QString& word : words) {
        // The word as typed offers nothing.
        if (word.compare(typed, Qt::CaseSensitive) == 0 || words_.contains(word))
            continue;
        words_.append(word);
        if (words_.size() == maxRows)
            break;
    }
    QList<CompletionPopup::Row> rows;
    for (const QString& word : words_)
        rows.append({word, QIcon(), false});
    popup_->setRows(rows);
    if (rows.isEmpty() || !field_ || !field_->hasFocus())
        popup_->close();
    else
        popup_->show();
}

bool LineEditCompleter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != watchedField_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        if (popup_->handleKey(static_cast<QKeyEvent*>(event), [this] { refresh(); }))
            return true;
    } else if (event->type() == QEvent::FocusOut
               && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // A late answer is dropped even if the focus is back by then. Focus lost to a popup is
        // exempt and leaves both list and question alone.
        ++generation_;
        popup_->close();
    } else if (event->type() == QEvent::Hide) {
        popup_->close();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::ui
