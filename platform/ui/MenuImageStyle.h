#pragma once

#include <QImage>
#include <QList>
#include <QProxyStyle>

#include <utility>

class QAction;
class QMenu;

namespace platform::ui {

// Item images of a menu that are wider than the style's small icons (a
// token's chip beside its title), drawn at their own size. setImages() gives
// the items their images, each padded on the left so that all of them end
// at the same place and the titles line up, and gives the menu this style
// around the application's, with an icon column as wide as the widest.
class MenuImageStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Padding around every image: a point above it, two after it.
    static constexpr int topInset = 1;
    static constexpr int rightInset = 2;

    // A null image leaves its item without one.
    static void setImages(QMenu& menu, const QList<std::pair<QAction*, QImage>>& images);
    // The icon extent the menu's style answers (0 while it has none of this class).
    static int iconExtent(const QMenu& menu);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    int extent_ = 0;
};

} // namespace platform::ui
