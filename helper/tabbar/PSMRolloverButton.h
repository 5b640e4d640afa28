#pragma once

#include <QIcon>
#include <QToolButton>

// A flat image button that shows another image while the pointer is over
// it: the bar's add-tab button.
class PSMRolloverButton : public QToolButton {
    Q_OBJECT

public:
    explicit PSMRolloverButton(QWidget* parent = nullptr);

    QIcon usualImage() const { return usualImage_; }
    // Also shows the image.
    void setUsualImage(const QIcon& image);
    QIcon rolloverImage() const { return rolloverImage_; }
    void setRolloverImage(const QIcon& image) { rolloverImage_ = image; }
    void setPressedImage(const QIcon& image) { pressedImage_ = image; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QIcon usualImage_;
    QIcon rolloverImage_;
    QIcon pressedImage_;
};
