#pragma once

#include "pane/common/pickers/ListPickerController.h"

// The kind picker: every kind this machine knows, as the file data names a
// file's kind (the MIME types' descriptions, in the user's language, and
// the kinds of folders), distinct, sorted without regard to case and
// searchable. A kind condition stores the picked kind after "ferlokind:"
// and compares it exactly with the file's kind, so only those very strings
// are offered. Gathered off the main thread; kept in the shared cache under
// "SpotlightKind" for 900 s after the last closing.
class ComVantorel_FerloSpotlightKindPicker : public ComVantorel_FerloListPickerController {
    Q_OBJECT

public:
    static inline const QString cacheKey = QStringLiteral("SpotlightKind");
    static constexpr double cacheSeconds = 900;

    explicit ComVantorel_FerloSpotlightKindPicker(std::shared_ptr<Cache> cache, QObject* parent = nullptr);
    ComVantorel_FerloSpotlightKindPicker(std::shared_ptr<Cache> cache, ComVantorel_FerloPickerListLoader::Source source,
                                         QObject* parent = nullptr);

    // The kinds of every MIME type of the system's database.
    static ComVantorel_FerloPickerListLoader::Source mimeDatabaseSource();
};
