#pragma once

#include "platform/ui/PopUpSizeCache.h"

#include <QComboBox>

#include <memory>
#include <optional>

namespace platform::ui {

// A pop-up as wide as its longest item, as a QComboBox adjusted to its
// contents is, whose items are measured through a cache it shares with the
// window's other pop-ups. Without a cache it is a plain QComboBox.
// Pop-ups with icons are measured as plain ones: give those no cache.
//
// aboutToChoose() comes before the user can choose another item (the list
// opens, a key or the wheel steps through the items), so that items that
// depend on the rest of the window are brought up to date only when they
// are looked at.
class SharedWidthComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit SharedWidthComboBox(QWidget* parent = nullptr);

    void setSizeCache(std::shared_ptr<PopUpSizeCache> cache);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

signals:
    void aboutToChoose();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void forgetSizes();
    const PopUpSizeCache::Sizes& cachedSizes() const;

    std::shared_ptr<PopUpSizeCache> cache_;
    mutable std::optional<PopUpSizeCache::Sizes> sizes_;
};

} // namespace platform::ui
