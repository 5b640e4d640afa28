/*
 * Finds widgets that are drawn over one another or cut off, using only their rectangles.
 * controls() gathers the widgets worth checking, rectIn() brings them into the coordinates of one
 * root, and overlaps() and outside() turn each conflict into a line of text. An empty list means
 * no problem was found.
 */
#include "tests/support/widgets/LayoutCheck.h"

#include "tests/support/widgets/FocusChain.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace ferlotest {

namespace {

bool isDrawnControl(const QWidget* widget)
{
    return isControl(widget) || qobject_cast<const QLabel*>(widget)
        || qobject_cast<const QAbstractScrollArea*>(widget);
}

void collect(QWidget* parent, QWidget* root, QList<QWidget*>& found)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // isVisibleTo() asks whether the widget would show if the root did, so a root that is not
        // on screen yet can be checked. Dialogs and other windows have a place of their own and
        // are skipped.
        if (!widget || widget->isWindow() || !widget->isVisibleTo(root))
            continue;
        // The search does not go into a found widget, whose inner parts would otherwise be
        // reported as overlapping it. Plain containers are not listed, only searched.
        if (isDrawnControl(widget))
            found.append(widget);
        else
            collect(widget, root, found);
    }
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

QList<QWidget*> LayoutCheck::controls(QWidget* root)
{
    QList<QWidget*> found;
    collect(root, root, found);
    return found;
}

QRect LayoutCheck::rectIn(const QWidget* widget, const QWidget* root)
{
    // `root` must be a parent of the widget at some level, as mapTo() requires.
    return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
}

QString LayoutCheck::describe(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        text = combo->currentText();
    else if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        text = line->text();
    if (text.isEmpty())
        text = widget->accessibleName();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text);
}

QStringList LayoutCheck::overlaps(QWidget* root)
{
    const QList<QWidget*> found = controls(root);
    QList<QRect> rects;
    QStringList names;
    for (const QWidget* widget : found) {
        // Both lists grow together: index i in one belongs to index i in the other.
        rects.append(rectIn(widget, root));
        names.append(describe(widget));
    }
    return overlapsAmong(rects, names);
}

QStringList LayoutCheck::overlapsAmong(const QList<QRect>& rects, const QStringList& names)
{
    QStringList problems;
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // Starting after i meets each pair once: 0-1, 0-2, 1-2 for three.
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            const QRect a = rects.at(i);
            const QRect b = rects.at(j);
            // Touching is allowed: (0,0 10x10) ends at column 9, so it does not meet (10,0 10x10).
            // Widgets without size cover nothing.
            if (a.isEmpty() || b.isEmpty() || !a.intersects(b))
                continue;
            problems.append(QStringLiteral("%1 %2 overlaps %3 %4")
                                .arg(names.value(i), rectText(a), names.value(j), rectText(b)));
        }
    }
    return problems;
}

QStringList LayoutCheck::outside(QWidget* root, QRect area)
{
    if (area.isEmpty())
        area = root->rect();
    QStringList problems;
    for (const QWidget* widget : controls(root)) {
        const QRect rect = rectIn(widget, root);
        if (rect.isEmpty())
            continue;
        QRect room = area;
        // Each parent clips its children, so the room shrinks on the way up. In a parent (0,0
        // 100x50), a widget (0,40 80x20) reaches row 59 and is reported, however large the root
        // is.
        for (const QWidget* up = widget->parentWidget(); up && up != root; up = up->parentWidget())
            room &= rectIn(up, root);
        if (!room.contains(rect))
            problems.append(QStringLiteral("%1 %2 is not inside %3").arg(describe(widget), rectText(rect), rectText(room)));
    }
    return problems;
}

} // namespace ferlotest
