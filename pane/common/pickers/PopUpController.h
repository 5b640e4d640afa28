#pragma once

#include "pane/common/pickers/PopUpObjectList.h"

#include "platform/core/Value.h"
#include "platform/ui/MenuModel.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Drives one pop-up button of the rule editor and turns it into a picker of
// model objects. The menu always has the same shape: the subclass's permanent
// items, the object list (objects the user has used, often shared by every row
// of the sheet), the quick list (fixed objects), the extra items (commands),
// and last the chooser item ("Other…"), which finds a new object. A value that
// is absent or not in the menu shows the disabled none item ("No item
// selected") above everything, with a separator under it.
//
// The menu is a plain platform::ui::MenuModel: a binding
// (ComVantorel_FerloPopUpButtonBinding) puts it into a button and hands the
// user's choices back through chooseItem(). Each item's value is a tag that
// only chooseItem() interprets; objectValue() answers the model value.
//
// How an object is shown is given by accessor functions, in place of key
// paths: title (none: the value's description), value (none: the object
// itself), image and context (the text that tells equal titles apart:
// "Documents — Work").
//
// Main thread only.
class ComVantorel_FerloPopUpController : public QObject {
    Q_OBJECT

public:
    using Value = platform::Value;
    using ObjectListPtr = std::shared_ptr<ComVantorel_FerloPopUpObjectList>;
    using TextAccessor = std::function<QString(const Value& object)>;
    using ValueAccessor = std::function<Value(const Value& object)>;
    using ImageAccessor = std::function<QIcon(const Value& object)>;

    // An accessor that reads a text of the listed object of class T ("" for
    // other objects), and one that shows the icon named by such a text.
    template <typename T>
    static TextAccessor textOf(QString (T::*get)() const)
    {
        return [get](const Value& object) {
            const auto held = object.as<T>();
            return held ? (held.get()->*get)() : QString();
        };
    }
    template <typename T>
    static ImageAccessor iconNamedBy(QString (T::*get)() const)
    {
        return [text = textOf(get)](const Value& object) { return QIcon::fromTheme(text(object)); };
    }

    // A command after the lists; an empty title stands for a separator.
    struct ExtraItem {
        QString title;
        std::function<void()> action;
        bool enabled = true;
    };

    explicit ComVantorel_FerloPopUpController(QObject* parent = nullptr);
    ~ComVantorel_FerloPopUpController() override;

    // ---- Configuration (takes effect at the next menu build) -----------------

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool showQuickListFirst() const { return showQuickListFirst_; }
    void setShowQuickListFirst(bool first) { showQuickListFirst_ = first; }
    QString chooserItemTitle() const { return chooserItemTitle_; }
    void setChooserItemTitle(const QString& title) { chooserItemTitle_ = title; }
    QString noneItemTitle() const { return noneItemTitle_; }
    void setNoneItemTitle(const QString& title) { noneItemTitle_ = title; }
    // When set, a null value selects the item of that title instead of the none item.
    QString defaultItemTitle() const { return defaultItemTitle_; }
    void setDefaultItemTitle(const QString& title) { defaultItemTitle_ = title; }
    void setTitleAccessor(TextAccessor accessor) { titleOf_ = std::move(accessor); }
    void setValueAccessor(ValueAccessor accessor) { valueOf_ = std::move(accessor); }
    void setImageAccessor(ImageAccessor accessor) { imageOf_ = std::move(accessor); }
    void setContextAccessor(TextAccessor accessor) { contextOf_ = std::move(accessor); }
    const QList<ExtraItem>& extraItems() const { return extraItems_; }
    void setExtraItems(const QList<ExtraItem>& items) { extraItems_ = items; }

    // ---- Lists ------------------------------------------------------------------

    // The fixed objects, without duplicates, in the given order. Objects of
    // the object list that are also here leave it.
    const QList<Value>& quickList() const { return quickList_; }
    virtual void setQuickList(const QList<Value>& objects);
    // The listed objects (the shared list's contents when linked).
    const QList<Value>& objectList() const { return objectList_->items; }
    const ObjectListPtr& sharedObjectList() const { return objectList_; }
    // Puts the distinct objects not in the quick list in place of the list's
    // contents (so a shared list changes for all its users, unannounced),
    // sorted; rebuilds the menu when attached.
    void setObjectList(const QList<Value>& objects);
    // Makes `list` this controller's object list and follows its changes
    // made by others; the menu is not rebuilt here. A null list gives the
    // controller an empty list of its own.
    virtual void linkToObjectList(const ObjectListPtr& list);

    // ---- The button ---------------------------------------------------------------

    // Whether a button shows the menu; attaching builds the menu and selects
    // the current value.
    bool isAttached() const { return attached_; }
    void setAttached(bool attached);
    const platform::ui::MenuModel& menu() const { return menu_; }
    // The value (tag) of the selected item of menu(); invalid without one.
    QVariant selectedTag() const { return selectedTag_; }
    QString toolTip() const { return toolTip_; }
    bool isNoneItemShown() const { return noneShown_; }

    // ---- Value -------------------------------------------------------------------

    // The current value; null when none.
    Value objectValue() const { return currentValue_; }
    virtual void setObjectValue(const Value& object);
    // Selects the current value again (after a cancelled chooser or command).
    void resetObjectValue();

    // The user chose the item tagged `tag` in the button: an object is
    // selected (selectionChanged), a command runs, the chooser runs chooseNew.
    void chooseItem(const QVariant& tag);
    // After every selection change by the user: syncPopUp, then valueChosen.
    virtual void selectionChanged();
    // Rebuilds the menu (done by the list setters when attached).
    void loadPopUp();

signals:
    // The user chose a value (the button's own action before it was attached).
    void valueChosen(ComVantorel_FerloPopUpController* controller);
    // The menu, the selection or the tool tip changed: the binding shows them again.
    void menuChanged();

protected:
    virtual QString toolTipForObject(const Value& object) const;
    virtual QIcon imageForObject(const Value& object) const;
    virtual Value valueFromObject(const Value& object) const;
    virtual bool isObjectValid(const Value& object) const;
    virtual void sortObjectList();
    // The chooser item's action; the base does nothing.
    virtual void chooseNew() {}
    // After every selection change: the selected item's value becomes current.
    virtual void syncPopUp();

    QString titleForObject(const Value& object) const;
    // Whether an item's value equals `value`.
    bool hasItemForValue(const Value& value) const;
    // The extra item titled `title` is enabled or not, at once.
    void setExtraItemEnabled(const QString& title, bool enabled);
    void announceObjectListChange() { objectList_->announceChange(this); }
    QList<Value>& mutableObjectList() { return objectList_->items; }

private:
    enum class EntryKind { Object, None, Extra, Chooser };
    struct Entry {
        EntryKind kind;
        Value value;
        int extraIndex = -1;
    };

    void addList(const QList<Value>& list, bool isObjectList);
    void addObjectItem(const Value& object);
    int addEntry(Entry entry);
    void composeMenu();
    std::optional<int> tagForValue(const Value& value) const;
    void selectTag(std::optional<int> tag);
    void showNoneItem();
    void linkedObjectListChanged(const QObject* sender);

    bool enabled_ = true;
    bool showQuickListFirst_ = false;
    bool attached_ = false;
    QString chooserItemTitle_;
    QString noneItemTitle_;
    QString defaultItemTitle_;
    TextAccessor titleOf_;
    ValueAccessor valueOf_;
    ImageAccessor imageOf_;
    TextAccessor contextOf_;
    QList<ExtraItem> extraItems_;
    QList<Value> quickList_;
    ObjectListPtr objectList_;
    QMetaObject::Connection listConnection_;
    QHash<QString, int> nameTable_;

    // The menu without the none item, and the menu shown.
    platform::ui::MenuModel body_;
    platform::ui::MenuModel menu_;
    QList<Entry> entries_;
    bool noneShown_ = false;
    QVariant selectedTag_;
    QString toolTip_;
    Value currentValue_;
};
