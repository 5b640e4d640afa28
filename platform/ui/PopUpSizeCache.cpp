#include "platform/ui/PopUpSizeCache.h"

#include <QComboBox>

namespace platform::ui {

PopUpSizeCache::Sizes PopUpSizeCache::sizes(const QComboBox& popUp)
{
    QStringList titles;
    titles.reserve(popUp.count());
    for (int row = 0; row < popUp.count(); ++row)
        titles.append(popUp.itemText(row));
    const QString key = popUp.font().key() + QLatin1Char('\n') + titles.join(QLatin1Char('\n'));
    if (const auto found = sizes_.constFind(key); found != sizes_.cend())
        return *found;
    // Measured by the toolkit itself, so that the frame, the arrow and the
    // style's margins are exactly those of any pop-up.
    QComboBox measure;
    measure.setFont(popUp.font());
    measure.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    measure.addItems(titles);
    const Sizes measured{measure.sizeHint(), measure.minimumSizeHint()};
    sizes_.insert(key, measured);
    return measured;
}

} // namespace platform::ui
