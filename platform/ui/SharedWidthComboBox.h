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
class SharedWidthComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit SharedWidthComboBox(QWidget* parent = nullptr);

    void setSizeCache(std::shared_ptr<PopUpSizeCache> cache);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void forgetSizes();
    const PopUpSizeCache::Sizes& cachedSizes() const;

    std::shared_ptr<PopUpSizeCache> cache_;
    mutable std::optional<PopUpSizeCache::Sizes> sizes_;
};

} // namespace platform::ui
