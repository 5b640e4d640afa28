#pragma once

#include <QBasicTimer>
#include <QWidget>

// The small spinning indicator of a busy tab. Showing or hiding it makes
// its bar lay out again, since the title's room depends on it.
class PSMProgressIndicator : public QWidget {
    Q_OBJECT

public:
    explicit PSMProgressIndicator(QWidget* parent = nullptr);

    // Whether the tab is busy; the bar shows the indicator only then.
    bool isShownWanted() const { return shownWanted_; }
    void setShownWanted(bool shown);

    void startAnimation();
    void stopAnimation();

signals:
    void visibilityWanted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer timer_;
    int phase_ = 0;
    bool shownWanted_ = false;
};
