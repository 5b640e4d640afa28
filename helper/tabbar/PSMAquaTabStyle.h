#pragma once

#include "helper/tabbar/PSMTabStyle.h"

// A glossy bar: a shaded background, the selected tab pressed in (greyer
// when the window is inactive), separators at the tabs' right edges and
// centred titles.
class PSMAquaTabStyle : public PSMTabStyle {
public:
    QString name() const override { return QStringLiteral("Aqua"); }
    double leftMarginForTabBarControl() const override { return 0; }

    void drawTabCell(QPainter& painter, const PSMTabBarCell& cell) const override;
    void drawTabBar(QPainter& painter, const PSMTabBarControl& bar, const QRectF& rect) const override;

private:
    // Whether the cell's window is the active one; an inactive one is grey.
    static bool isActive(const PSMTabBarCell& cell);
    static void drawBackground(QPainter& painter, const QRectF& rect);
    static void drawSeparator(QPainter& painter, double x, const QRectF& frame);
};
