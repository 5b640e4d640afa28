#pragma once

#include "model/tokens/FormatToken.h"

#include <QString>

#include <memory>

class ComVantorel_PemmetSpotlightInfo;

// The token of name patterns: the patterns that rename a file, sort it into
// subfolders, set its comment or name a tag or a destination. The class's
// table holds the built-in file tokens (name, extension, kind, the dates,
// source domain, comment, source folder, counter, path separator and the
// palette's "other…" placeholder); tokens for any metadata attribute
// ("ferlospot:<attribute>") or built-in attribute ("ferlobuiltin:<key>")
// are made on demand.
//
// The rendered text is made safe as a file name or as a relative path by
// the option bits (ComVantorel_FerloFormatContext):
// - 0x20 path mode: the extension token drops its leading "."; a path token
//   (the source folder) with a relative or full path (alternate 1 or 2)
//   renders as "/<path>/", so it can reproduce a folder structure;
// - 0x10 otherwise: every "/" becomes ":", so that no value introduces a
//   folder level; only the path separator token renders "/";
// - 0x02 (editor examples): neither of the two.
//
// Archived as "ComVantorel_FerloFilenameFormatToken" with the base keys;
// isPath comes from the prototype of the same name.
class ComVantorel_FerloFilenameFormatToken : public ComVantorel_FerloFormatToken {
public:
    using FilenameTokenPtr = std::shared_ptr<ComVantorel_FerloFilenameFormatToken>;

    static inline const QString spotlightPrefix = QStringLiteral("ferlospot:");
    static inline const QString builtInPrefix = QStringLiteral("ferlobuiltin:");

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloFilenameFormatToken"); }
    static const ComVantorel_FerloFormatTokenClass& formatClass();
    const ComVantorel_FerloFormatTokenClass& tokenClass() const override { return formatClass(); }
    static TokenPtr tokenWithName(const QString& name) { return formatClass().tokenWithName(name); }
    static QString formattedStringFromTokens(const platform::Array& pattern, const platform::Value& valueObject,
                                             quint64 options)
    {
        return formatClass().formattedStringFromTokens(pattern, valueObject, options);
    }

    static FilenameTokenPtr initWithName(const QString& name, const QString& displayValue = QString());
    // A token for a metadata attribute: named "ferlospot:" + attribute, shown
    // by the attribute's display name in lower case, rendered by its type.
    static FilenameTokenPtr initWithSpotlightKey(const QString& attribute);
    // A token for a built-in attribute of the file data ("dateTaken").
    static FilenameTokenPtr initWithBuiltInKey(const QString& key, const QString& displayValue);
    ComVantorel_FerloFilenameFormatToken() = default;

    // Text for string attributes, numbers, the date parts for dates; a
    // boolean leaves the subformat as it is; an unknown type is logged
    // ("Unknown Spotlight attribute type: <n>") and renders as text. A
    // multi-valued attribute renders as a list.
    void assignSubformatForNonstandardAttribute(const ComVantorel_PemmetSpotlightInfo& info);

    bool isPath() const { return isPath_; }
    void setIsPath(bool isPath) { isPath_ = isPath; }

    QString formattedStringWithContext(ComVantorel_FerloFormatContext& context) const override;
    // Appends the text formattedStringWithContext gives for the file data
    // `file` as value object with the option bits `options`, when it follows
    // from a plain read of one of the file's names or dates
    // (appendPlainValueText); false, with `out` unchanged, when the general
    // rendering is needed (a path token among them).
    bool appendPlainText(ComVantorel_FerloFileData& file, quint64 options, QString& out) const;
    // formattedStringFromTokens for the file data `file` as value object,
    // the tokens that can be rendered from plain reads of the file rendered
    // so (ComVantorel_FerloFilenameFormatTokenClass::formattedStringForFile).
    static QString formattedStringForFile(const platform::Array& pattern,
                                          const std::shared_ptr<ComVantorel_FerloFileData>& file, quint64 options);

    QString className() const override { return archivedClassName(); }
    platform::ObjectPtr copy() const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    // The file-name side of decoding: attribute tokens regain their display
    // value and subformat, table tokens their isPath.
    void takeFilenameFields();
    void copyFilenameFieldsInto(ComVantorel_FerloFilenameFormatToken& copy) const;

private:
    bool isPath_ = false;
};
