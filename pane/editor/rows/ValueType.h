#pragma once

#include <QLatin1String>
#include <QString>

// The value types the vocabulary gives attributes and actions ("valueType"),
// spelt here and nowhere else: the rows compare and hand them on by these
// names, so a misspelt type fails to compile instead of matching nothing.
struct ComVantorel_FerloValueType {
    ComVantorel_FerloValueType() = delete;

    static constexpr QLatin1String none{"none"};
    static constexpr QLatin1String string{"string"};
    static constexpr QLatin1String words{"words"};
    static constexpr QLatin1String number{"number"};
    static constexpr QLatin1String boolean{"boolean"};
    static constexpr QLatin1String array{"array"};
    static constexpr QLatin1String arrayString{"array string"};
    static constexpr QLatin1String kind{"kind"};
    static constexpr QLatin1String timeInterval{"time interval"};
    static constexpr QLatin1String bytes{"bytes"};
    static constexpr QLatin1String date{"date"};
    static constexpr QLatin1String dateList{"date list"};
    static constexpr QLatin1String color{"color"};
    static constexpr QLatin1String ranking{"ranking"};
    static constexpr QLatin1String tags{"tags"};
    static constexpr QLatin1String recurrence{"recurrence"};
    static constexpr QLatin1String pattern{"pattern"};
    static constexpr QLatin1String filePattern{"file pattern"};
    static constexpr QLatin1String commentPattern{"comment pattern"};
    static constexpr QLatin1String folderPattern{"folder pattern"};
    static constexpr QLatin1String messagePattern{"message pattern"};
    static constexpr QLatin1String folder{"folder"};
    static constexpr QLatin1String url{"url"};
    static constexpr QLatin1String application{"application"};
    static constexpr QLatin1String shellScript{"shellscript"};
    static constexpr QLatin1String javaScript{"javascript"};
    static constexpr QLatin1String appleScript{"applescript"};
    static constexpr QLatin1String automator{"automator"};
    static constexpr QLatin1String itemOrPattern{"item or pattern"};
    static constexpr QLatin1String iTunes{"itunes"};
    static constexpr QLatin1String iPhoto{"iphoto"};
    static constexpr QLatin1String aperture{"aperture"};
    static constexpr QLatin1String photos{"photos"};

    // Whether `type` holds a script, in any language.
    static bool isScript(const QString& type)
    {
        return type == shellScript || type == javaScript || type == appleScript;
    }
};
