#pragma once

#include <QPoint>
#include <QWidget>

namespace platform::ui {

class TiledView;
class TiledViewItem;

// The clipping frame of one row in a tiled view: it is as high as the row
// is shown (less while it grows or shrinks), and it turns a press and a
// pull on the row's background into a drag of the row, which Escape
// cancels.
class TiledRowSlot : public QWidget {
    Q_OBJECT

public:
    TiledRowSlot(TiledView* view, TiledViewItem* item, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void stopDragging();

    TiledView* view_;
    TiledViewItem* item_;
    QPointF pressedAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};

} // namespace platform::ui
