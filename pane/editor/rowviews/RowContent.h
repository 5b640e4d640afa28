#pragma once

#include <QWidget>

// What every row's editing widgets tell the row that holds them, whatever
// the row's kind: the row frame connects to these and to nothing else, so a
// renamed signal fails at compile time, not silently at run time.
//
// A subclass emits changed() after every edit it put into its controller,
// and layoutChanged() whenever its height may have changed.
class ComVantorel_FerloRowContent : public QWidget {
    Q_OBJECT

signals:
    // Any edit of the row.
    void changed();
    // The content's height may have changed (another value control shows).
    void layoutChanged();

protected:
    explicit ComVantorel_FerloRowContent(QWidget* parent) : QWidget(parent) {}
};
