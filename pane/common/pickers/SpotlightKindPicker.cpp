/*
 * Feeds the list picker base with file kinds: the names of the system's MIME types are listed
 * first, then each is turned into the kind it is shown as. The base class does the loading and
 * display.
 */
#include "pane/common/pickers/SpotlightKindPicker.h"

#include "platform/metadata/FileTypes.h"

#include <QMimeDatabase>

namespace {

ComVantorel_FerloListPickerController::Settings kindSettings()
{
    return {ComVantorel_FerloSpotlightKindPicker::cacheKey, ComVantorel_FerloSpotlightKindPicker::cacheSeconds, false,
            QSize(300, 260), true};
}

} // namespace

ComVantorel_FerloSpotlightKindPicker::ComVantorel_FerloSpotlightKindPicker(std::shared_ptr<Cache> cache,
                                                                           QObject* parent)
    : ComVantorel_FerloSpotlightKindPicker(std::move(cache), mimeDatabaseSource(), parent)
{
}

ComVantorel_FerloSpotlightKindPicker::ComVantorel_FerloSpotlightKindPicker(
    std::shared_ptr<Cache> cache, ComVantorel_FerloPickerListLoader::Source source, QObject* parent)
    : ComVantorel_FerloListPickerController(kindSettings(), std::move(cache), std::move(source), parent)
{
}

ComVantorel_FerloPickerListLoader::Source ComVantorel_FerloSpotlightKindPicker::mimeDatabaseSource()
{
    // The first part is empty because no kinds are ready in advance; all rows come from the
    // lookup.
    return {{},
            [] {
                QStringList names;
                for (const QMimeType& type : QMimeDatabase().allMimeTypes())
                    names.append(type.name());
                return names;
            },
            [](const QString& mimeType) -> std::optional<ComVantorel_FerloPickerRow> {
                const QString kind = platform::FileTypes::kindForMimeType(mimeType);
                if (kind.isEmpty())
                    return std::nullopt;
                // The kind is both key and title, and the MIME type is dropped. Two MIME types
                // with the same kind therefore give rows with equal keys, which is what lets them
                // count as one.
                return ComVantorel_FerloPickerRow{kind, kind, QString(), false};
            }};
}
