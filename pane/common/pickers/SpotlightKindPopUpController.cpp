/*
 * Keeps kinds in one form, a dictionary of shown name and stored value, whether they come from the
 * quick list, the shared object list, a plain string or the picker. Strings are converted on
 * entry, so the accessors set in the constructor can read each listed object the same way. A
 * choice in the picker comes back through spotlightKindChosen(), which stores it and announces it.
 */
#include "pane/common/pickers/SpotlightKindPopUpController.h"

#include <QPointer>

namespace {

const QString nameKey = QStringLiteral("name");
const QString valueKey = QStringLiteral("value");

} // namespace

ComVantorel_FerloSpotlightKindPopUpController::ComVantorel_FerloSpotlightKindPopUpController(KindChooser chooser,
                                                                                             QObject* parent)
    : ComVantorel_FerloPopUpController(parent), chooser_(std::move(chooser))
{
    setTitleAccessor([](const Value& object) { return object.toDictionary().value(nameKey).toString(); });
    setValueAccessor([](const Value& object) { return object.toDictionary().value(valueKey); });
    setShowQuickListFirst(true);
}

platform::Value ComVantorel_FerloSpotlightKindPopUpController::entryForValue(const QString& value)
{
    // "ferlokind:Folder" gives the name "Folder" and keeps the whole string as its value; a string
    // without the prefix serves as both.
    const QString name = value.startsWith(kindPrefix) ? value.mid(kindPrefix.size()) : value;
    return Value(platform::Dictionary{{nameKey, Value(name)}, {valueKey, Value(value)}});
}

ComVantorel_FerloSpotlightKindPopUpController::KindChooser ComVantorel_FerloSpotlightKindPopUpController::pickerChooser(
    ComVantorel_FerloSpotlightKindPicker& picker, QWidget* anchor)
{
    // Guarded pointers, because the chooser is kept and may run after the picker or button is
    // gone. It then still answers, with none, so that the pop-up can go back to its value.
    return [picker = QPointer<ComVantorel_FerloSpotlightKindPicker>(&picker),
            anchor = QPointer<QWidget>(anchor)](std::function<void(const std::optional<QString>&)> done) {
        if (!picker || !anchor) {
            done(std::nullopt);
            return;
        }
        picker->runForWindow(anchor, [done](const std::optional<ComVantorel_FerloPickerRow>& row) {
            done(row ? std::optional<QString>(row->key) : std::nullopt);
        });
    };
}

void ComVantorel_FerloSpotlightKindPopUpController::setQuickListNames(const QStringList& names,
                                                                     const QStringList& values)
{
    QList<Value> entries;
    // Stops at the shorter list: three names with two values give two entries.
    for (qsizetype i = 0; i < names.count() && i < values.count(); ++i)
        entries.append(Value(platform::Dictionary{{nameKey, Value(names.at(i))}, {valueKey, Value(values.at(i))}}));
    setQuickList(entries);
}

void ComVantorel_FerloSpotlightKindPopUpController::linkToObjectList(const ObjectListPtr& list)
{
    // Converted before the base class sees the list. Entries that are already dictionaries are
    // left alone, so linking a second pop-up to the same list changes nothing.
    if (list)
        for (Value& element : list->items)
            if (element.isString())
                element = entryForValue(element.toString());
    ComVantorel_FerloPopUpController::linkToObjectList(list);
}

void ComVantorel_FerloSpotlightKindPopUpController::setObjectValue(const Value& object)
{
    ComVantorel_FerloPopUpController::setObjectValue(object.isString() ? entryForValue(object.toString()) : object);
}

void ComVantorel_FerloSpotlightKindPopUpController::spotlightKindChosen(const std::optional<QString>& kind)
{
    // An empty kind counts as none; otherwise the bare prefix would be stored as a value.
    if (!kind || kind->isEmpty()) {
        resetObjectValue();
        return;
    }
    // The value is set first, so that whoever is told of the change finds the new kind in place.
    setObjectValue(Value(kindPrefix + *kind));
    selectionChanged();
    announceObjectListChange();
}

void ComVantorel_FerloSpotlightKindPopUpController::chooseNew()
{
    if (!chooser_) {
        resetObjectValue();
        return;
    }
    // The answer may come after this pop-up has been destroyed; it is then dropped.
    QPointer<ComVantorel_FerloSpotlightKindPopUpController> self(this);
    chooser_([self](const std::optional<QString>& kind) {
        if (self)
            self->spotlightKindChosen(kind);
    });
}
