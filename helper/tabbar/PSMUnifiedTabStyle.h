#pragma once

#include "helper/tabbar/PSMTabStyle.h"

// The default style: a light grey gradient bar, the selected tab a rounded
// window-coloured shape joined to the page below, others split by dividers.
class PSMUnifiedTabStyle : public PSMTabStyle {
public:
    QString name() const override { return QStringLiteral("Unified"); }
    double leftMarginForTabBarControl() const override { return leftMargin_; }
    void setLeftMarginForTabBarControl(double margin) { leftMargin_ = margin; }

    void drawTabCell(QPainter& painter, const PSMTabBarCell& cell) const override;
    void drawTabBar(QPainter& painter, const PSMTabBarControl& bar, const QRectF& rect) const override;

    static QColor dividerLineColor() { return QColor::fromRgbF(0.576f, 0.576f, 0.576f); }
    static QColor dividerLineHighlightColor() { return QColor::fromRgbF(1, 1, 1, 0.5f); }
    static QColor cellHighlightColor() { return QColor::fromRgbF(0, 0, 0, 0.1f); }

private:
    void drawSelectedCell(QPainter& painter, const PSMTabBarCell& cell) const;
    void drawUnselectedCell(QPainter& painter, const PSMTabBarCell& cell) const;
    static void drawBackground(QPainter& painter, const QRectF& rect);

    double leftMargin_ = 5.0;
};
