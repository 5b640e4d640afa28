/*
 * Builds one window of kit widgets in fixed states for tests to look at and walk through. The
 * constructor makes everything: nested rows, a colour picker, a value display, a button that
 * serves as anchor, and a popover that is filled but stays closed until openPopover(). Motion is
 * set to reduced for both the rows and the popover. Controls whose own text does not explain them
 * get accessible names, which KitGalleryAccessibilityTest relies on.
 */
#include "tests/platform/ui/KitGallery.h"

#include "platform/ui/ColorLabelPicker.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TiledView.h"
#include "platform/ui/ValueDisplay.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {

// One row of the tiled view. Whether it can hold other rows depends on the group flag alone, not
// on its texts.
class GalleryRow : public TiledViewItem {
public:
    GalleryRow(const QString& first, const QString& second, const QStringList& tags, bool group)
        : TiledViewItem(makeView(first, second, tags)), group_(group)
    {
    }
    bool canHaveSubitems() const override { return group_; }

private:
    // Static because it runs while the arguments of the base constructor are being worked out,
    // before group_ is set.
    static QWidget* makeView(const QString& first, const QString& second, const QStringList& tags)
    {
        auto* view = new QWidget;
        auto* layout = new QHBoxLayout(view);
        layout->setContentsMargins(8, 4, 8, 4);
        auto* attribute = new QComboBox(view);
        attribute->addItem(first);
        attribute->setAccessibleName(QStringLiteral("Attribute"));
        // The button shows only a minus sign, so the accessible name has to say what it does.
        auto* remove = new QPushButton(QStringLiteral("\u2212"), view);
        remove->setAccessibleName(QStringLiteral("Remove row"));
        remove->setFixedWidth(32);
        layout->addWidget(attribute);
        // Group rows pass neither a value nor tags. They get a stretch instead, which keeps the
        // remove button at the far edge as in the other rows.
        if (!second.isEmpty() || !tags.isEmpty()) {
            auto* value = new ValueDisplay(view);
            value->setText(second);
            value->setTags(tags);
            value->setAccessibleName(QStringLiteral("Value"));
            layout->addWidget(value, 1);
        } else {
            layout->addStretch(1);
        }
        layout->addWidget(remove);
        return view;
    }
    bool group_;
};

TiledView* makeRows(QWidget* parent)
{
    auto* rows = new TiledView(parent);
    // The setting is a child of the view, so it is deleted along with it.
    auto* motion = new MotionSetting(rows);
    motion->setReduced(true);
    rows->setMotionSetting(motion);
    // The limit has to leave room for the deepest branch below: the outer group, the inner group
    // and the Kind row.
    rows->setMaximumNestingLevel(3);
    rows->addItem(new GalleryRow(QStringLiteral("Name"), QStringLiteral("ends with .pdf"), {}, false));
    auto* group = new GalleryRow(QStringLiteral("Any of the following"), QString(), {}, true);
    rows->addItem(group);
    // Children go in by position, Tags at 0 and the inner group at 1, so Tags has to be inserted
    // first.
    group->insertSubitem(new GalleryRow(QStringLiteral("Tags"), QString(), {QStringLiteral("invoice"), QStringLiteral("2026")}, false), 0);
    auto* inner = new GalleryRow(QStringLiteral("All of the following"), QString(), {}, true);
    group->insertSubitem(inner, 1);
    inner->insertSubitem(new GalleryRow(QStringLiteral("Kind"), QStringLiteral("Document"), {}, false), 0);
    rows->addItem(new GalleryRow(QStringLiteral("Date added"), QStringLiteral("is not in the last 2 weeks"), {}, false));
    return rows;
}

// Returns a widget without a parent, for setContent() to take. The line edit and the picker are
// its two tab stops, and KitGalleryAccessibilityTest expects exactly two, so another focusable
// control here means changing that count.
QWidget* makePopoverContent()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Note")));
    auto* note = new QLineEdit(QStringLiteral("Invoices from the accountant"));
    note->setAccessibleName(QStringLiteral("Note"));
    layout->addWidget(note);
    auto* picker = new ColorLabelPicker;
    picker->setValue(5);
    layout->addWidget(picker);
    content->setMinimumWidth(260);
    return content;
}

} // namespace

KitGallery::KitGallery()
{
    setWindowTitle(QStringLiteral("Widget kit"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeRows(this));
    auto* line = new QHBoxLayout;
    auto* picker = new ColorLabelPicker(this);
    picker->setValue(2);
    auto* display = new ValueDisplay(this);
    display->setText(QStringLiteral("{Name} {Date Added: yyyy-MM-dd} a long pattern that is elided"));
    display->setTags({QStringLiteral("archive"), QStringLiteral("work")});
    display->setAccessibleName(QStringLiteral("Pattern"));
    line->addWidget(picker);
    line->addWidget(display, 1);
    layout->addLayout(line);
    auto* anchor = new QPushButton(QStringLiteral("Note\u2026"), this);
    anchor->setAccessibleName(QStringLiteral("Note"));
    layout->addWidget(anchor, 0, Qt::AlignLeft);
    layout->addStretch(1);
    anchor_ = anchor;
    popover_ = new Popover(this);
    auto* motion = new MotionSetting(this);
    motion->setReduced(true);
    popover_->setMotionSetting(motion);
    popover_->setContent(makePopoverContent());
    popover_->setAccessibleName(QStringLiteral("Note"));
    resize(640, 480);
}

void KitGallery::openPopover()
{
    // The anchor has the keyboard focus before the popover opens, as it would for someone who
    // reached it with Tab.
    anchor_->setFocus();
    popover_->open(anchor_);
}

} // namespace platform::ui
