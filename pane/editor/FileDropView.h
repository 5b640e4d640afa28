#pragma once

#include <QMarginsF>
#include <QString>
#include <QWidget>

#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDragLeaveEvent;
class QDropEvent;
class QMimeData;

// A drop target for one file. Its owner decides whether a dragged file is
// acceptable (acceptBlock) and what a drop does (completionBlock); only the
// first file of a drag counts, the others are ignored. While an accepted
// drag is over it, the view strokes a rounded highlight box inside its
// bounds (inset by dragBoxInsets, 5 on every side by default) in the
// palette's highlight colour.
//
// A drag is answered with the copy action when its source allows copying,
// else with the action the source proposes. Without an accept block every
// drag is refused; without a completion block drops do nothing. Dragged
// paths come from other programs: they are handed over as they are, for the
// blocks to judge.
//
// The view can stand on its own, or cover another widget (overlay): it then
// follows that widget's size, lets every mouse event through to what lies
// below, and takes the drags that the widgets below do not take themselves.
class ComVantorel_FerloFileDropView : public QWidget {
    Q_OBJECT

public:
    using AcceptBlock = std::function<bool(const QString& path)>;
    using CompletionBlock = std::function<void(const QString& path)>;

    static constexpr qreal defaultDragBoxInset = 5.0;
    static constexpr qreal dragBoxCornerRadius = 5.0;
    static constexpr qreal dragBoxLineWidth = 2.0;

    explicit ComVantorel_FerloFileDropView(QWidget* parent = nullptr);

    AcceptBlock acceptBlock() const { return acceptBlock_; }
    void setAcceptBlock(AcceptBlock block) { acceptBlock_ = std::move(block); }
    CompletionBlock completionBlock() const { return completionBlock_; }
    void setCompletionBlock(CompletionBlock block) { completionBlock_ = std::move(block); }
    // Left, top, right and bottom insets of the highlight box.
    QMarginsF dragBoxInsets() const { return dragBoxInsets_; }
    void setDragBoxInsets(const QMarginsF& insets);

    // The highlight is on (an accepted drag is over the view).
    bool isDragging() const { return isDragging_; }
    // The highlight box in the view's coordinates.
    QRectF dragBoxRect() const;

    // Covers `covered` as described above; the view becomes its child.
    void overlay(QWidget* covered);

    // The first local file of a drag, empty when it carries none.
    static QString firstFilePath(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draggingUpdated(QDragMoveEvent* event);
    void setDragging(bool on);

    AcceptBlock acceptBlock_;
    CompletionBlock completionBlock_;
    QMarginsF dragBoxInsets_{defaultDragBoxInset, defaultDragBoxInset, defaultDragBoxInset, defaultDragBoxInset};
    bool isDragging_ = false;
};
