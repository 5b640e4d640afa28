#pragma once

#include "helper/tabbar/PSMTabStyle.h"

// A darker bar: dark grey lines and dividers, the selected tab cut out of
// the bar with bevelled lower corners, bold centred titles with a light
// shadow; its close button, icon and indicator sit 1 point higher on the
// selected tab.
class PSMMetalTabStyle : public PSMTabStyle {
public:
    QString name() const override { return QStringLiteral("Metal"); }
    double leftMarginForTabBarControl() const override { return 10; }

    QRectF closeButtonRectForTabCell(const PSMTabBarCell& cell) const override;
    QRectF iconRectForTabCell(const PSMTabBarCell& cell) const override;
    QRectF indicatorRectForTabCell(const PSMTabBarCell& cell) const override;
    QFont titleFont() const override;

    void drawTabCell(QPainter& painter, const PSMTabBarCell& cell) const override;
    void drawTabBar(QPainter& painter, const PSMTabBarControl& bar, const QRectF& rect) const override;

protected:
    void drawTitle(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                   const QColor& color) const override;

private:
    static QRectF raisedWhenSelected(const PSMTabBarCell& cell, QRectF rect);
    mutable bool shadowStrong_ = false; // set for the cell being drawn
};
