#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace platform::ui {

// The items of a pop-up menu as plain data, so that what a menu offers (its
// titles, separators, disabled items, images, tool tips and the value each
// item stands for) is tested without a widget. An adapter puts it into a
// control (ComboBoxMenuAdapter).
class MenuModel {
public:
    struct Item {
        QString title;
        QVariant value;
        bool enabled = true;
        bool separator = false;
        QIcon image;
        QString toolTip;
    };

    // Answers the new item, so that the caller may give it an image or a tool tip.
    Item& addItem(const QString& title, const QVariant& value, bool enabled = true);
    // A separator never leads, never trails and never follows another one:
    // a list that turns out empty after it leaves no line behind.
    void addSeparator();

    // Enables or disables the item at `index` (a separator stays disabled).
    void setEnabled(qsizetype index, bool enabled);

    qsizetype count() const { return items_.count(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const Item& at(qsizetype index) const { return items_.at(index); }
    const QList<Item>& items() const { return items_; }

    // The first item (not a separator) holding `value`.
    std::optional<qsizetype> indexOfValue(const QVariant& value) const;
    // The first item that may be chosen.
    std::optional<qsizetype> firstEnabledIndex() const;
    // The titles in order, a separator as "-": a menu's shape in one line of a test.
    QStringList shape() const;

private:
    QList<Item> items_;
    bool separatorPending_ = false;
};

} // namespace platform::ui
