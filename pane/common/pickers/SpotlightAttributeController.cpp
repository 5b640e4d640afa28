/*
 * Feeds the list picker base with attributes through a three-part source: rows that are ready at
 * once, the names still to be looked up, and a lookup that turns one name into a row or none. The
 * base class does the loading, caching and display; this code only supplies the settings and the
 * source.
 */
#include "pane/common/pickers/SpotlightAttributeController.h"

#include "model/files/FileData.h"
#include "pemmet/SpotlightInfo.h"

namespace {

ComVantorel_FerloListPickerController::Settings attributeSettings()
{
    return {ComVantorel_FerloSpotlightAttributeController::cacheKey,
            ComVantorel_FerloSpotlightAttributeController::cacheSeconds, true, QSize(460, 320)};
}

ComVantorel_FerloPickerRow rowForInfo(const ComVantorel_PemmetSpotlightInfo& info, bool builtIn)
{
    return {info.name(), info.displayName(), info.displayDescription(), builtIn};
}

} // namespace

// Delegates to the constructor below, so both use the same settings and differ only in the source.
ComVantorel_FerloSpotlightAttributeController::ComVantorel_FerloSpotlightAttributeController(
    std::shared_ptr<Cache> cache, QObject* parent)
    : ComVantorel_FerloSpotlightAttributeController(std::move(cache), catalogueSource(), parent)
{
}

ComVantorel_FerloSpotlightAttributeController::ComVantorel_FerloSpotlightAttributeController(
    std::shared_ptr<Cache> cache, ComVantorel_FerloPickerListLoader::Source source, QObject* parent)
    : ComVantorel_FerloListPickerController(attributeSettings(), std::move(cache), std::move(source), parent)
{
}

// The lambdas capture nothing, so the source does not depend on a controller's lifetime and can
// run off the main thread.
ComVantorel_FerloPickerListLoader::Source ComVantorel_FerloSpotlightAttributeController::catalogueSource()
{
    return {[] {
                ComVantorel_FerloPickerRows rows;
                for (const auto& info : ComVantorel_FerloFileData::builtInAttributes())
                    rows.append(rowForInfo(*info, true));
                return rows;
            },
            [] { return ComVantorel_PemmetSpotlightInfo::spotlightAttributes(); },
            [](const QString& name) -> std::optional<ComVantorel_FerloPickerRow> {
                const auto info = ComVantorel_PemmetSpotlightInfo::infoForSpotlightAttribute(name);
                // An unknown attribute, or one without a display name, gives no row, which keeps
                // blank titles out of the list.
                if (!info || info->displayName().isEmpty())
                    return std::nullopt;
                return rowForInfo(*info, false);
            }};
}
