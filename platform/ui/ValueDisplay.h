#pragma once

#include <QStringList>
#include <QWidget>

namespace platform::ui {

// Shows a value that cannot be edited here: a text followed by tag chips
// on one line, the text elided when the room is short, the whole of it in
// the tool tip and the accessible description. It takes the focus (so it
// can be read) and shows it.
class ValueDisplay : public QWidget {
    Q_OBJECT

public:
    explicit ValueDisplay(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setTags(const QStringList& tags);
    QStringList tags() const { return tags_; }
    // What the display holds as one text: the text and the tags.
    QString wholeText() const;
    // The text as drawn in the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();
    QRect textRoom() const;

    QString text_;
    QStringList tags_;
};

} // namespace platform::ui
