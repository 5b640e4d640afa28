#pragma once

#include "platform/core/Object.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

// The base of the rule editor's small editors that open in a popover over
// the sheet. An owner makes one editor of a kind on first use and keeps it;
// every run hands it the object to edit and a start value, and the close
// block gets the popover, that object and the editor's value at closing,
// exactly once, when the popover closes. Between runs the editor holds no
// object and no close block.
//
// Subclasses give the view (made once, on the first run), read and set the
// value, and may place the popover (prepForWindow).
class ComVantorel_FerloEditorController : public QObject {
    Q_OBJECT

public:
    using CloseBlock = std::function<void(platform::ui::Popover* popover, const QVariant& object, const QVariant& value)>;

    explicit ComVantorel_FerloEditorController(QObject* parent = nullptr);
    ~ComVantorel_FerloEditorController() override;

    // Opens the editor in `window` beside `fromView`.
    void runForWindow(QWidget* window, const QVariant& object, const QVariant& startValue, QWidget* fromView,
                      CloseBlock closeBlock);
    // Closes the popover, which runs the close block.
    void close();

    platform::ui::Popover* popover() const { return popover_; }
    bool isOpen() const;
    QVariant representedObject() const { return object_; }
    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }
    // What editors opened from this one follow too.
    const platform::ui::MotionSetting* motionSetting() const { return motion_; }

    // The help page of this editor; none in the base, whose help() then
    // opens nothing (and editors without one show no Help button).
    virtual QString helpAnchorName() const { return QString(); }
    // Opens the editor's help page (the help book's, else the web's).
    void help() const;

    // The value being edited; the base has none.
    virtual QVariant objectValue() const { return {}; }
    virtual void setObjectValue(const QVariant& value) { Q_UNUSED(value); }

protected:
    // The editor's view, asked for once.
    virtual QWidget* makeView() = 0;
    // The control that takes the focus when the popover opens; null for
    // the view's first control.
    virtual QWidget* initialFirstResponder() const { return nullptr; }
    // A placement hook run before the popover opens; the base does nothing.
    virtual void prepForWindow(QWidget* window, QWidget* sourceView)
    {
        Q_UNUSED(window);
        Q_UNUSED(sourceView);
    }
    // Points the popover of this run at `rect` of the source view (from
    // prepForWindow); an empty rectangle, the default, points at the whole view.
    void setAnchorRect(const QRect& rect) { anchorRect_ = rect; }
    // Points the popover of this run at `token`'s chip in `sourceView` (a
    // token field), opening below it so that the field stays in sight; a
    // token the field does not show (gone, or scrolled out of its view; or
    // no token field) puts the popover beside the whole source view instead.
    // A chip partly scrolled away is pointed at where it shows.
    void pointAtToken(QWidget* sourceView, const platform::ObjectPtr& token);

private:
    void createForWindow(QWidget* window);
    void popoverClosed();

    QPointer<platform::ui::Popover> popover_;
    QPointer<QWidget> view_;
    QPointer<const platform::ui::MotionSetting> motion_;
    QVariant object_;
    CloseBlock closeBlock_;
    QRect anchorRect_;
    // The side pointAtToken chose for this run; none leaves the popover's own.
    std::optional<platform::ui::PopoverSide> side_;
};
