#pragma once

class FerloTabView;
class FerloTabViewItem;

// Who hears of a tab view's changes and may refuse a selection or a close.
// Every call has a default, so a delegate overrides only what it needs.
class FerloTabViewDelegate {
public:
    virtual ~FerloTabViewDelegate() = default;

    virtual void tabViewDidChangeNumberOfTabViewItems(FerloTabView*) {}
    virtual bool tabViewShouldSelectTabViewItem(FerloTabView*, FerloTabViewItem*) { return true; }
    virtual void tabViewWillSelectTabViewItem(FerloTabView*, FerloTabViewItem*) {}
    virtual void tabViewDidSelectTabViewItem(FerloTabView*, FerloTabViewItem*) {}
    // Asked by the tab bar before a close button removes a tab.
    virtual bool tabViewShouldCloseTabViewItem(FerloTabView*, FerloTabViewItem*) { return true; }
    virtual void tabViewWillCloseTabViewItem(FerloTabView*, FerloTabViewItem*) {}
    virtual void tabViewDidCloseTabViewItem(FerloTabView*, FerloTabViewItem*) {}
};
