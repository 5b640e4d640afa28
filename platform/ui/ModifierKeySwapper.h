#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Shows widgets only while a modifier key is held: the Info tab's debug
// options button appears while Alt (the Option key of other desktops) is
// down. A handler registered instead hears whether the key is held, for a
// control that changes what it does (the add button duplicates with Alt). While enabled it watches the key events of the whole application,
// so the key works whichever control has the focus; disabled, the widgets
// stay hidden.
class ComVantorel_FerloModifierKeySwapper : public QObject {
    Q_OBJECT

public:
    explicit ComVantorel_FerloModifierKeySwapper(QObject* parent = nullptr);
    ~ComVantorel_FerloModifierKeySwapper() override;

    // `widget` is shown while `modifier` is held, hidden otherwise.
    void registerWidget(QWidget* widget, Qt::KeyboardModifier modifier = Qt::AltModifier);
    // `handler` learns whether `modifier` is held, now and on every change,
    // for as long as `context` lives.
    void registerHandler(QObject* context, Qt::KeyboardModifier modifier, std::function<void(bool held)> handler);
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QObject> target;
        Qt::KeyboardModifier modifier;
        std::function<void(bool held)> handler; // none: show the widget while held
    };
    void apply(Qt::KeyboardModifiers held);

    QList<Entry> entries_;
    bool enabled_ = false;
};
