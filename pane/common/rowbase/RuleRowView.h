#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QToolButton;

// The widget of one row of the rule editor: the row's content (its value
// controls, or the stored text of a preserved row) followed by the options
// button, the preview button (hidden until previews exist), the minus and
// the plus button. A condition row's plus button is a pull-down whose menu
// ends with "Add group" (Ctrl+click adds a group too). The view paints the
// row's background and its top and bottom lines; a press and pull on that
// background drags the row (the tiled view's slot does it).
//
// Buttons are named by their row ("Remove condition: Name ends with pdf"),
// so that a screen reader tells the rows apart.
class ComVantorel_FerloRuleRowView : public QWidget {
    Q_OBJECT

public:
    enum class Kind { condition, action };

    ComVantorel_FerloRuleRowView(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // Takes `content` (replacing any former one).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // The row's words for the buttons' names and tips.
    void setSummary(const QString& summary);
    QString summary() const { return summary_; }

    void setAddEnabled(bool enabled);
    void setRemoveEnabled(bool enabled);
    void setAddGroupEnabled(bool enabled);
    // The options button shows only for rows that have options.
    void setHasOptions(bool hasOptions);
    bool hasVisibleOptions() const;
    // Whether the options button, made now or later, may be pressed.
    void setOptionsEnabled(bool enabled);

    // A colour laid over the row's background (invalid: none), as the grey
    // of a row about to go.
    void setBackgroundTint(const QColor& tint);
    QColor backgroundTint() const { return backgroundTint_; }

    void setSuppressTopBorder(bool suppress);
    void setSuppressBottomBorder(bool suppress);
    bool suppressesTopBorder() const { return suppressTopBorder_; }
    bool suppressesBottomBorder() const { return suppressBottomBorder_; }

    QToolButton* addButton() const { return addButton_; }
    QToolButton* removeButton() const { return removeButton_; }
    // Made hidden when first asked for.
    QToolButton* optionsButton();
    QToolButton* previewButton();
    QAction* addGroupAction() const { return addGroupAction_; }
    // The row's own buttons made so far (options, preview, minus, plus), in
    // the order they are drawn, right of the content; Tab takes them after
    // the content's controls.
    QList<QToolButton*> rowButtons() const;

signals:
    void addRequested(bool group);
    void removeRequested();
    void optionsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Appended to the row's buttons, or hidden at `index` of its layout.
    QToolButton* makeButton(const QString& themeIcon, const QString& sign, const QString& objectName, int index = -1);
    QToolButton* makeLaterButton(const QString& themeIcon, const QString& sign, const QString& objectName,
                                 QToolButton* next);
    void nameButtons();

    Kind kind_;
    QHBoxLayout* layout_ = nullptr;
    QPointer<QWidget> content_;
    QToolButton* optionsButton_ = nullptr;
    QToolButton* previewButton_ = nullptr;
    QToolButton* removeButton_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QAction* addConditionAction_ = nullptr;
    QAction* addGroupAction_ = nullptr;
    QString summary_;
    QColor backgroundTint_;
    bool optionsEnabled_ = true;
    bool suppressTopBorder_ = false;
    bool suppressBottomBorder_ = false;
};
