#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class PSMTabBarCell;
class PSMTabBarControl;
class QPainter;

// How a tab bar looks: its margins, the geometry of a cell's parts and all
// of the drawing. The bar itself draws nothing. The geometry here is the one
// the Unified and Aqua styles share; Metal moves some parts.
//
// The close and add-tab images are drawn with the painter at the sizes
// below, so they scale cleanly on high-density screens.
class PSMTabStyle {
public:
    virtual ~PSMTabStyle() = default;

    // "Aqua", "Unified", and any other name the Metal style.
    static std::unique_ptr<PSMTabStyle> styleNamed(const QString& name);

    virtual QString name() const = 0;
    virtual double leftMarginForTabBarControl() const = 0;
    virtual double rightMarginForTabBarControl() const { return 24; }

    enum class ButtonState { Usual, Pressed, Rollover };
    // The add-tab button's image in each state.
    virtual QIcon addTabButtonImage(ButtonState state) const;

    virtual QRectF closeButtonRectForTabCell(const PSMTabBarCell& cell) const;
    virtual QRectF iconRectForTabCell(const PSMTabBarCell& cell) const;
    virtual QRectF indicatorRectForTabCell(const PSMTabBarCell& cell) const;
    virtual QRectF objectCounterRectForTabCell(const PSMTabBarCell& cell) const;
    double minimumWidthOfTabCell(const PSMTabBarCell& cell) const;
    double desiredWidthOfTabCell(const PSMTabBarCell& cell) const;

    // The count as the badge shows it ("1,234"), and its font and colour.
    QString objectCountValueForTabCell(const PSMTabBarCell& cell) const;
    static QFont objectCountFont();
    // The title's font; its text is the cell's string value.
    virtual QFont titleFont() const;
    QSizeF titleSize(const QString& title) const;

    virtual void drawTabCell(QPainter& painter, const PSMTabBarCell& cell) const = 0;
    virtual void drawTabBar(QPainter& painter, const PSMTabBarControl& bar, const QRectF& rect) const = 0;

    static constexpr QSizeF closeButtonSize{14, 14};

protected:
    // Close button, icon, badge and title, in that order.
    void drawInteriorWithTabCell(QPainter& painter, const PSMTabBarCell& cell, double badgeLift,
                                 Qt::Alignment titleAlignment, const QColor& titleColor) const;
    // The title alone, elided at the tail; a hook for styles with a shadow.
    virtual void drawTitle(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                           const QColor& color) const;
    void drawCloseButton(QPainter& painter, const QRectF& rect, ButtonState state, const QColor& tint) const;
    ButtonState closeButtonState(const PSMTabBarCell& cell) const;
    // The cells the bar draws (those not in its overflow menu).
    static void drawVisibleCells(QPainter& painter, const PSMTabBarControl& bar);
    static void drawPlaceholderText(QPainter& painter, const QRectF& rect, const QString& text);
    double cellWidth(const PSMTabBarCell& cell, double titleWidth) const;
};
