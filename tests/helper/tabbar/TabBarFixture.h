/*
 * Gives the tab bar tests a small window with a bar above its tab view, and a way to send mouse
 * events to a widget. A test builds a BarWindow of a chosen width, adds tabs through it and reads
 * the bar's cells or the view's selection.
 */
#pragma once

#include "helper/tabbar/FerloTabContent.h"
#include "helper/tabbar/FerloTabView.h"
#include "helper/tabbar/FerloTabViewItem.h"
#include "helper/tabbar/PSMTabBarControl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tabbartest {

// A tab's content with a count the test sets.
class CountedContent : public FerloTabContent {
public:
    // The count is fixed at construction and comes back unchanged as the number of objects.
    explicit CountedContent(int count) : count_(count) {}
    int objectCount() const override { return count_; }

private:
    int count_;
};

// A window holding a bar over its tab view, shown on the offscreen platform.
struct BarWindow {
    // The window must be declared first, since it is the parent of the bar and the view. It
    // deletes both, so the plain pointers are never deleted here.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PSMTabBarControl* bar = new PSMTabBarControl(window.get());
    FerloTabView* view = new FerloTabView(window.get());

    explicit BarWindow(int barWidth, int windowHeight = 200)
    {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(view, 1);
        bar->setTabView(view);
        window->resize(barWidth, windowHeight);
        window->show();
    }

    FerloTabViewItem* addTab(const QString& label, int count = 0)
    {
        // A count of 0 means no content object at all, not content that counts zero.
        auto* item = new FerloTabViewItem(label, new QWidget, count ? new CountedContent(count) : nullptr);
        // The item becomes the content's parent, so the content goes when the item does.
        if (item->content())
            item->content()->setParent(item);
        view->addTabViewItem(item);
        return item;
    }

    QStringList cellTitles() const
    {
        QStringList titles;
        // "_" stands for a placeholder cell, so its position can be compared along with the
        // titles.
        for (const auto& cell : bar->cells())
            titles.append(cell->isPlaceholder() ? QStringLiteral("_") : cell->stringValue());
        return titles;
    }
};

// Sends a mouse event straight to the bar, with the buttons held as given.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF point, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A move names no button as its cause; for other types it is the left one. `buttons` is what
    // is held after the event, so a release passes NoButton.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

} // namespace tabbartest
