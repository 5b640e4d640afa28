#pragma once

#include <QPointer>
#include <QWidget>

class ComVantorel_FerloOccurrencePicker;
class QVBoxLayout;

// The bottom of a match pattern editor: it holds the occurrence picker
// while the pattern is matched against a file's text content, and nothing
// otherwise (a name has one match only). The picker is made the first time
// the pattern is a content pattern and kept, with its value, after that.
class ComVantorel_FerloOccurrenceBottomView : public QWidget {
    Q_OBJECT

public:
    explicit ComVantorel_FerloOccurrenceBottomView(QWidget* parent = nullptr);

    bool isContentPattern() const { return contentPattern_; }
    void setContentPattern(bool contentPattern);
    // Null until the pattern was a content pattern once.
    ComVantorel_FerloOccurrencePicker* occurrencePicker() const { return picker_; }
    bool showsOccurrencePicker() const;

private:
    QVBoxLayout* layout_ = nullptr;
    QPointer<ComVantorel_FerloOccurrencePicker> picker_;
    QPointer<QWidget> pickerView_;
    bool contentPattern_ = false;
};
