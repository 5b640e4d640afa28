#pragma once

#include "platform/ui/MenuModel.h"

#include "pane/editor/rowviews/RowContent.h"

#include <QString>

#include <functional>

class ComVantorel_FerloActionController;
class ComVantorel_FerloActionValueArea;
class QComboBox;

namespace platform::ui {
class AlertService;
} // namespace platform::ui

// The editing part of an action row: the kind pop-up and the value area of
// the kind's value type, between the row frame's grip and its buttons,
// bound to the row's controller. The frame owns the options button; it
// shows the popover with createOptionsPanel() when the controller's
// optionsEnabled() says so, and asks again after every changed().
//
// Every edit goes into the controller at once; changed() follows, so that
// the sheet validates the rule again. The content must not outlive its
// controller.
class ComVantorel_FerloActionRowContent : public ComVantorel_FerloRowContent {
    Q_OBJECT

public:
    static ComVantorel_FerloActionRowContent* create(ComVantorel_FerloActionController& controller, QWidget* parent);

    // The kind being phased out, and where its help on converting rules is.
    static inline const QString keywordKindName = QStringLiteral("keyword");
    static inline const QString keywordHelpAddress
        = QStringLiteral("https://ferlo.vantorel.com/help/converting-keywords");

    // The alerts the row asks with (held, not owned; it must outlive the
    // row). The phased-out "Add Keywords" kind is never taken anew (its
    // item is disabled, saying why); a row that opened holding one keeps it
    // and is told once, on the next turn of the event loop. Without a
    // service nothing is asked.
    void setAlertService(platform::ui::AlertService* alerts);

    // The kind pop-up's items: the vocabulary's kinds without those this
    // system cannot run (unless the row holds one), each disabled with its
    // tool tip where the rest of the rule rules it out.
    static platform::ui::MenuModel kindMenu(const ComVantorel_FerloActionController& controller);

    // The row in words ("Move to folder: /home/me/Invoices"), which names its controls.
    QString rowTitle() const;
    // Shows the controller's state again, for changes that did not come
    // through these controls (the sheet's update() of every action row).
    void refresh();
    // A new panel for the kind's options, editing them in place; null for
    // a kind without options. The popover owns it.
    QWidget* createOptionsPanel(QWidget* parent) const;

    QComboBox* kindPopUp() const { return kindPopUp_; }
    ComVantorel_FerloActionValueArea* valueArea() const { return valueArea_; }

private:
    ComVantorel_FerloActionRowContent(ComVantorel_FerloActionController& controller, QWidget* parent);

    void kindChosen();
    void enterKind(const QString& name);
    // The phase-out notice a row holding a stored "Add Keywords" gives once.
    void warnAboutKeywords();
    void edited();
    void nameControls();

    ComVantorel_FerloActionController& row_;
    QComboBox* kindPopUp_ = nullptr;
    ComVantorel_FerloActionValueArea* valueArea_ = nullptr;
    platform::ui::AlertService* alerts_ = nullptr;
    // The value type the value area shows controls for.
    QString shownValueType_;
};
