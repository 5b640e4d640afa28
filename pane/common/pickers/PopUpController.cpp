/*
 * Builds the picker's menu and keeps its selection and current value together. loadPopUp fills
 * entries_ and body_ from the lists and commands, and composeMenu derives menu_ from body_, adding
 * the none item when needed. A tag is an index into entries_, so it is valid until the next
 * loadPopUp, which also drops the selection; resetObjectValue finds it again. Values set by code
 * go through setObjectValue and choices by the user through chooseItem, and both meet in
 * syncPopUp. The object list may be shared, so sorting or appending here changes it for its other
 * controllers too.
 */
#include "pane/common/pickers/PopUpController.h"

namespace {

using Value = platform::Value;

bool containsValue(const QList<Value>& list, const Value& value)
{
    // Compares with isEqual, so two separate objects that count as equal are duplicates.
    for (const Value& element : list)
        if (element.isEqual(value))
            return true;
    return false;
}

// The distinct elements, in their first order.
QList<Value> distinct(const QList<Value>& list)
{
    QList<Value> result;
    for (const Value& element : list)
        if (!containsValue(result, element))
            result.append(element);
    return result;
}

} // namespace

ComVantorel_FerloPopUpController::ComVantorel_FerloPopUpController(QObject* parent)
    : QObject(parent), chooserItemTitle_(tr("Other\u2026")), noneItemTitle_(tr("No item selected"))
{
    // Gives the controller a list of its own, so that objectList_ is not null when objectList()
    // dereferences it.
    linkToObjectList(nullptr);
}

ComVantorel_FerloPopUpController::~ComVantorel_FerloPopUpController() = default;

void ComVantorel_FerloPopUpController::setQuickList(const QList<Value>& objects)
{
    quickList_ = distinct(objects);
    // Passes the present object list back in, so that objects now in the quick list leave it.
    setObjectList(objectList());
}

void ComVantorel_FerloPopUpController::setObjectList(const QList<Value>& objects)
{
    QList<Value> kept;
    for (const Value& object : distinct(objects))
        if (!containsValue(quickList_, object))
            kept.append(object);
    // The new contents are gathered first because objects may be a reference to this very list, as
    // in the call from setQuickList.
    mutableObjectList() = kept;
    sortObjectList();
    loadPopUp();
}

void ComVantorel_FerloPopUpController::linkToObjectList(const ObjectListPtr& list)
{
    // Otherwise changes of the former list would still rebuild this menu.
    if (listConnection_)
        disconnect(listConnection_);
    objectList_ = list ? list : std::make_shared<ComVantorel_FerloPopUpObjectList>();
    sortObjectList();
    listConnection_ = connect(objectList_.get(), &ComVantorel_FerloPopUpObjectList::changed, this,
                              &ComVantorel_FerloPopUpController::linkedObjectListChanged);
    // Linked after its button was attached: the menu shows the list now,
    // not only after the next change of it.
    if (attached_) {
        loadPopUp();
        resetObjectValue();
    }
}

void ComVantorel_FerloPopUpController::linkedObjectListChanged(const QObject* sender)
{
    // The sender has already rebuilt its menu in setObjectValue before announcing the change.
    if (sender == this)
        return;
    loadPopUp();
    resetObjectValue();
}

void ComVantorel_FerloPopUpController::setAttached(bool attached)
{
    // Work is done on a change of state alone. Detaching leaves the menu and the current value as
    // they are.
    if (attached == attached_)
        return;
    attached_ = attached;
    if (!attached)
        return;
    loadPopUp();
    resetObjectValue();
}

// ---- Menu build ----------------------------------------------------------------

QString ComVantorel_FerloPopUpController::titleForObject(const Value& object) const
{
    // The accessor wins, then a string stands for itself, then the description is used.
    if (titleOf_)
        return titleOf_(object);
    if (object.isString())
        return object.toString();
    const platform::ObjectPtr held = object.toObject();
    return held ? held->description() : object.description();
}

void ComVantorel_FerloPopUpController::loadPopUp()
{
    body_ = platform::ui::MenuModel();
    entries_.clear();
    nameTable_.clear();
    noneShown_ = false;
    selectedTag_ = QVariant();
    // The none entry must come first: composeMenu and showNoneItem rely on its tag being 0. It is
    // not put into body_, so it shows only on demand.
    addEntry({EntryKind::None, Value(), -1});
    // Titles are counted over both lists before items are added, because addObjectItem must know
    // already at the first "Documents" that a second one follows.
    for (const QList<Value>* list : {&std::as_const(quickList_), &objectList()})
        for (const Value& object : *list)
            ++nameTable_[titleForObject(object)];
    if (showQuickListFirst_) {
        addList(quickList_, false);
        addList(objectList(), true);
    } else {
        addList(objectList(), true);
        addList(quickList_, false);
    }
    if (!body_.isEmpty())
        body_.addSeparator();
    // Separators get no entry. A command's entry holds its position in extraItems_, by which
    // chooseItem finds the action.
    for (int i = 0; i < extraItems_.count(); ++i) {
        if (extraItems_.at(i).title.isEmpty())
            body_.addSeparator();
        else
            body_.addItem(extraItems_.at(i).title, addEntry({EntryKind::Extra, Value(), i}), extraItems_.at(i).enabled);
    }
    body_.addItem(chooserItemTitle_, addEntry({EntryKind::Chooser, Value(), -1}));
    composeMenu();
}

void ComVantorel_FerloPopUpController::addList(const QList<Value>& list, bool isObjectList)
{
    if (list.isEmpty())
        return;
    body_.addSeparator();
    // A shared list may hold objects that are in this controller's quick list; they are shown
    // once, among the quick items.
    for (const Value& object : list)
        if (!isObjectList || !containsValue(quickList_, object))
            addObjectItem(object);
}

void ComVantorel_FerloPopUpController::addObjectItem(const Value& object)
{
    QString title = titleForObject(object);
    // An object without a title gets no entry, so setObjectValue cannot find it and shows the none
    // item.
    if (title.isEmpty())
        return;
    // Two folders titled "Documents" have a count of 2, so one with the context "Work" reads
    // "Documents — Work".
    if (nameTable_.value(title) > 1 && contextOf_)
        title = QStringLiteral("%1 \u2014 %2").arg(title, contextOf_(object));
    // The entry stores the mapped value, while title, image and tool tip come from the object
    // itself.
    platform::ui::MenuModel::Item& item =
        body_.addItem(title, addEntry({EntryKind::Object, valueFromObject(object), -1}), isObjectValid(object));
    item.image = imageForObject(object);
    item.toolTip = toolTipForObject(object);
}

int ComVantorel_FerloPopUpController::addEntry(Entry entry)
{
    // The tag is the entry's position: after the none entry has taken 0, the next one gets 1.
    entries_.append(std::move(entry));
    return int(entries_.count() - 1);
}

void ComVantorel_FerloPopUpController::composeMenu()
{
    // Items keep their tags when copied, so adding or removing the none item moves rows but leaves
    // entries_ and selectedTag_ valid.
    menu_ = platform::ui::MenuModel();
    if (noneShown_) {
        menu_.addItem(noneItemTitle_, 0, false);
        menu_.addSeparator();
    }
    for (const platform::ui::MenuModel::Item& item : body_.items()) {
        if (item.separator) {
            menu_.addSeparator();
            continue;
        }
        platform::ui::MenuModel::Item& copy = menu_.addItem(item.title, item.value, item.enabled);
        copy.image = item.image;
        copy.toolTip = item.toolTip;
    }
    emit menuChanged();
}

// ---- Value -----------------------------------------------------------------------

std::optional<int> ComVantorel_FerloPopUpController::tagForValue(const Value& value) const
{
    for (int tag = 0; tag < entries_.count(); ++tag)
        if (entries_.at(tag).kind == EntryKind::Object && entries_.at(tag).value.isEqual(value))
            return tag;
    return std::nullopt;
}

bool ComVantorel_FerloPopUpController::hasItemForValue(const Value& value) const
{
    return tagForValue(value).has_value();
}

void ComVantorel_FerloPopUpController::selectTag(std::optional<int> tag)
{
    selectedTag_ = tag ? QVariant(*tag) : QVariant();
}

void ComVantorel_FerloPopUpController::showNoneItem()
{
    if (!noneShown_) {
        noneShown_ = true;
        composeMenu();
    }
    selectTag(0);
}

void ComVantorel_FerloPopUpController::setObjectValue(const Value& object)
{
    // Copied at the start, since resetObjectValue passes currentValue_ itself and syncPopUp
    // overwrites that.
    Value value = valueFromObject(object);
    if (!object.isNull()) {
        std::optional<int> tag = tagForValue(value);
        if (!tag) {
            // A value not yet in the menu joins the object list. The rebuild gives out new tags,
            // so the tag is looked up again before the other controllers are told.
            mutableObjectList().append(object);
            sortObjectList();
            loadPopUp();
            tag = tagForValue(value);
            announceObjectListChange();
        }
        if (tag)
            selectTag(tag);
        else
            showNoneItem();
    } else if (!defaultItemTitle_.isEmpty()) {
        // Looks for the default title among the object items, comparing the title as shown, with
        // its context if one was added. Separators are skipped before their value is used as a
        // tag. Without a match nothing is selected and the value becomes null.
        const std::optional<qsizetype> index = [&]() -> std::optional<qsizetype> {
            for (qsizetype i = 0; i < body_.count(); ++i)
                if (!body_.at(i).separator && body_.at(i).title == defaultItemTitle_
                    && entries_.at(body_.at(i).value.toInt()).kind == EntryKind::Object)
                    return i;
            return std::nullopt;
        }();
        selectTag(index ? std::optional<int>(body_.at(*index).value.toInt()) : std::nullopt);
        value = index ? entries_.at(body_.at(*index).value.toInt()).value : Value();
    } else {
        showNoneItem();
    }
    syncPopUp();
    // syncPopUp sets a null value when the none item is selected; this restores a value that has
    // no menu item.
    currentValue_ = value;
    emit menuChanged();
}

void ComVantorel_FerloPopUpController::resetObjectValue()
{
    setObjectValue(currentValue_);
}

void ComVantorel_FerloPopUpController::syncPopUp()
{
    const int tag = selectedTag_.isValid() ? selectedTag_.toInt() : -1;
    const bool isObject = tag >= 0 && entries_.at(tag).kind == EntryKind::Object;
    currentValue_ = isObject ? entries_.at(tag).value : Value();
    // Once an object is selected the none item goes. The tool tip's index is looked up afterwards,
    // because rows have moved.
    if (isObject && noneShown_) {
        noneShown_ = false;
        composeMenu();
    }
    const std::optional<qsizetype> index = tag >= 0 ? menu_.indexOfValue(tag) : std::nullopt;
    toolTip_ = index ? menu_.at(*index).toolTip : QString();
}

void ComVantorel_FerloPopUpController::chooseItem(const QVariant& tag)
{
    const int index = tag.isValid() ? tag.toInt() : -1;
    if (index < 0 || index >= entries_.count())
        return;
    // A copy, because an action or chooseNew may rebuild the menu and clear entries_.
    const Entry entry = entries_.at(index);
    switch (entry.kind) {
    case EntryKind::Object:
        selectTag(index);
        selectionChanged();
        return;
    case EntryKind::None:
        return;
    case EntryKind::Extra:
        // value() returns a copy that the reference keeps alive, so the action may replace
        // extraItems_ while it runs.
        if (const auto& action = extraItems_.value(entry.extraIndex).action)
            action();
        break;
    case EntryKind::Chooser:
        chooseNew();
        break;
    }
    // A command or the chooser never stays selected.
    emit menuChanged();
}

void ComVantorel_FerloPopUpController::selectionChanged()
{
    // The value is made current before valueChosen, so receivers can read objectValue().
    // setObjectValue does not emit that signal itself.
    syncPopUp();
    emit menuChanged();
    emit valueChosen(this);
}

void ComVantorel_FerloPopUpController::setExtraItemEnabled(const QString& title, bool enabled)
{
    for (int i = 0; i < extraItems_.count(); ++i) {
        if (extraItems_.at(i).title != title)
            continue;
        // Stored for later builds, then applied to both built models. No menuChanged is emitted
        // here, so the caller must see to it.
        extraItems_[i].enabled = enabled;
        for (int tag = 0; tag < entries_.count(); ++tag)
            if (entries_.at(tag).kind == EntryKind::Extra && entries_.at(tag).extraIndex == i) {
                for (platform::ui::MenuModel* model : {&body_, &menu_})
                    if (const std::optional<qsizetype> index = model->indexOfValue(tag))
                        model->setEnabled(*index, enabled);
            }
    }
}

// ---- Overridable ------------------------------------------------------------------

QString ComVantorel_FerloPopUpController::toolTipForObject(const Value&) const
{
    return QString();
}

QIcon ComVantorel_FerloPopUpController::imageForObject(const Value& object) const
{
    return imageOf_ ? imageOf_(object) : QIcon();
}

platform::Value ComVantorel_FerloPopUpController::valueFromObject(const Value& object) const
{
    // Null skips the accessor, which therefore need not handle it.
    return valueOf_ && !object.isNull() ? valueOf_(object) : object;
}

bool ComVantorel_FerloPopUpController::isObjectValid(const Value&) const
{
    return true;
}

void ComVantorel_FerloPopUpController::sortObjectList()
{
    // Objects with equal titles keep their order. QString's < compares by character code, so
    // "Zebra" comes before "apple".
    std::stable_sort(mutableObjectList().begin(), mutableObjectList().end(),
                     [this](const Value& a, const Value& b) { return titleForObject(a) < titleForObject(b); });
}
