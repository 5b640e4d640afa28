#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace platform::ui {

// What assistive technology reads of a pop-up (any QComboBox): its name is
// the accessible name the program gave it ("Attribute", "How the conditions
// combine"), falling back to the shown value only when it has none; its
// value is the shown value. Qt's own reading on Linux names a pop-up by its
// value alone, so that every name the program sets is lost on the way to
// AT-SPI.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox* box);

    // Makes every QComboBox answer through this class; once per process,
    // before the pop-ups are first read.
    static void install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // The list of the pop-up's items, once it was made (opening the pop-up
    // makes it); a closed pop-up that never opened has no children.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QComboBox* box() const;
    QWidget* list() const;
};

} // namespace platform::ui
