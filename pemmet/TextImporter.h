#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The text of a file for the text conditions of rules, and the whole work of
// the "ferloimporter" tool. Extraction itself is platform::TextExtractor's
// (plain text in any charset, HTML, PDF, Office and OpenDocument files, EPUB,
// RTF), with its limits.
class ComVantorel_PemmetTextImporter {
public:
    // The text of the file at `url` (a file URL), or none when the file has
    // no text (empty, binary, an archive that is no document) or cannot be
    // read, or when `url` is no local file URL. An empty string is a success:
    // a document without words. A file that cannot be read is logged.
    static std::optional<QString> textContentOfFileAtURL(const QUrl& url);

    // The same for text that is either a file URL ("file:///...", told by its
    // "file:" scheme) or a path; a relative path is taken from the working
    // folder.
    static std::optional<QString> textContentOfFileAtURL(const QString& pathOrFileURL);

private:
    static std::optional<QString> textContentOfFile(const QString& path);
};
