#pragma once

#include "pane/common/pickers/ListPickerController.h"

// The attribute picker: every attribute a file can be tested on, the
// file data's built-in attributes first, then every attribute of the
// metadata catalogue that has a display name, with its description; sorted
// by name without regard to case and searchable. The catalogue is asked one
// attribute at a time off the main thread; the list is kept in the shared
// cache under "SpotlightAttributes" for 600 s after the last closing.
//
// The rule editor sheet makes one for each opening and shares it among its
// rows; the picked row's key is the attribute's name.
class ComVantorel_FerloSpotlightAttributeController : public ComVantorel_FerloListPickerController {
    Q_OBJECT

public:
    static inline const QString cacheKey = QStringLiteral("SpotlightAttributes");
    static constexpr double cacheSeconds = 600;

    explicit ComVantorel_FerloSpotlightAttributeController(std::shared_ptr<Cache> cache, QObject* parent = nullptr);
    // With another catalogue (tests).
    ComVantorel_FerloSpotlightAttributeController(std::shared_ptr<Cache> cache,
                                                  ComVantorel_FerloPickerListLoader::Source source,
                                                  QObject* parent = nullptr);

    // The file data's built-in attributes and the metadata catalogue.
    static ComVantorel_FerloPickerListLoader::Source catalogueSource();
};
