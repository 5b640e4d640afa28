#pragma once

#include "pane/common/pickers/PopUpController.h"
#include "pane/common/pickers/SpotlightKindPicker.h"

#include <QPointer>
#include <QWidget>

#include <QStringList>

// Picks the value of a kind condition. The quick list holds the vocabulary's
// kinds (names shown, values stored) and comes first; the object list holds
// the other kinds used in any rule, stored as "ferlokind:" followed by the
// kind's name and shown by that name, shared by every kind pop-up of the
// sheet. "Other…" asks the kind chooser (the sheet's kind picker) for any kind
// this machine knows; a kind chosen there shows at once in every kind pop-up
// linked to the same list.
//
// Listed objects are dictionaries {"name": title, "value": stored value};
// objectValue() answers the stored value string.
class ComVantorel_FerloSpotlightKindPopUpController : public ComVantorel_FerloPopUpController {
    Q_OBJECT

public:
    static inline const QString kindPrefix = QStringLiteral("ferlokind:");
    // Runs the picker and hands its choice (a kind name, or none when closed
    // without one) to the callback.
    using KindChooser = std::function<void(std::function<void(const std::optional<QString>& kind)>)>;

    explicit ComVantorel_FerloSpotlightKindPopUpController(KindChooser chooser, QObject* parent = nullptr);
    // The chooser that opens the sheet's kind picker as a popover on `anchor`
    // (the pop-up button).
    static KindChooser pickerChooser(ComVantorel_FerloSpotlightKindPicker& picker, QWidget* anchor);

    // One {"name", "value"} per name, in order, as the quick list.
    void setQuickListNames(const QStringList& names, const QStringList& values);
    // Turns the list's plain strings into {"name", "value"} in place (the
    // sheet's list itself, so every kind pop-up sees the same form) first.
    void linkToObjectList(const ObjectListPtr& list) override;
    // A string is taken as a stored value.
    void setObjectValue(const Value& object) override;
    // The picker's answer: a kind name is stored as "ferlokind:" + name and
    // announced to the other kind pop-ups; none selects the current value again.
    void spotlightKindChosen(const std::optional<QString>& kind);

    // The listed object for a stored value.
    static Value entryForValue(const QString& value);

protected:
    void chooseNew() override;

private:
    KindChooser chooser_;
};
