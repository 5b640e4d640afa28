#pragma once

#include <QAbstractAnimation>

// The blink of a folder row before it springs open under a drag: over
// 0.35 s, linearly, the row's drop highlight is off, then on for the second
// quarter, off for the third and on for the last, so the row blinks twice.
// Each change of the highlight is announced (highlightChanged); the first
// announcement, at the start, turns it off, and stopping (at the end or
// before it) leaves it on, as the drop's own highlight.
//
// The animation's state is its time: setCurrentTime() drives it like the
// clock does, so the blink can be followed step by step.
class ComVantorel_FerloFlickerAnimation : public QAbstractAnimation {
    Q_OBJECT
public:
    static constexpr int durationMs = 350;

    explicit ComVantorel_FerloFlickerAnimation(QObject* parent = nullptr);

    // Whether the highlight shows at `progress` (0 to 1) of the blink.
    static bool highlightAtProgress(qreal progress);

    int duration() const override { return durationMs; }
    bool isHighlightShown() const { return shown_; }

signals:
    void highlightChanged(bool shown);

protected:
    void updateCurrentTime(int currentTime) override;
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    void show(bool shown);

    bool shown_ = true;
};
