#pragma once

#include <QIcon>
#include <QListView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QStandardItemModel;
class QWidget;

namespace platform::ui {

// The list of suggestions shown below a field while the user types: a tag
// field's tags, the words a text field completes. It is a child of the
// field's window laid over it just below the field (not a window of its
// own), so the field keeps the keyboard and passes its keys on
// (handleKey): Down opens the list or moves down, Up moves up, Enter
// chooses the selected row, Escape closes the list. Rows may be dividers,
// which can never be selected: the arrow keys step over them.
class CompletionPopup : public QObject {
    Q_OBJECT

public:
    struct Row {
        QString text;
        QIcon icon;
        bool divider = false;
    };

    // `field` is the widget the list sits below; the list view gets
    // `objectName` and `accessibleName`.
    CompletionPopup(QWidget* field, const QString& objectName, const QString& accessibleName);
    ~CompletionPopup() override;

    // Fills the list anew, keeping the selected row when it is still one,
    // and places it below the field.
    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    bool isDividerRow(int row) const;

    // Shows the list (closes it instead when it has no row).
    void show();
    void close();
    bool isShowing() const;
    QListView* view() const { return view_; }

    // -1 when none is selected.
    int selectedRow() const;
    // Selects `row` (never a divider: nothing then); -1 deselects.
    void selectRow(int row);
    // Moves the selection by `step` rows, stepping over dividers; stays at the ends.
    void moveSelection(int step);

    // What the list does with a key pressed in the field: Up, Down, Escape
    // and, while a row is selected, Enter. True when the key was used.
    // `open` shows the list when Down finds it closed (after a refill of
    // the caller's); without it Down just shows it.
    bool handleKey(QKeyEvent* event, const std::function<void()>& open = {});

signals:
    // A row was clicked, or Enter pressed on it (never a divider).
    void rowChosen(int row);

private:
    void ensureView();
    void place();

    QPointer<QWidget> field_;
    QString objectName_;
    QString accessibleName_;
    QPointer<QListView> view_;
    QStandardItemModel* model_ = nullptr;
    QList<Row> rows_;
};

} // namespace platform::ui
