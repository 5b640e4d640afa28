#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ComVantorel_FerloFileData;

// A file's text as text conditions test it ("textContent" of the file data,
// made anew on every read; the text itself is kept on the file data, so it
// is extracted once per file data: the proxies that read it while it is
// being extracted wait for that extraction, ComVantorel_FerloTextExtraction,
// and get its text or its error).
//
// Extraction: PDF documents are read by the text tool "ferloimporter"
// (ComVantorel_FerloCommon::importerPath) in a process of its own, so that a
// damaged document can take down only that process; the tool gets the path
// as its one argument and its standard output is the text (UTF-8). A tool
// that does not succeed, or outlives its time limit (it is then killed with
// everything it started), is an evaluation error: "Could not import text
// data for file: <path>" is logged and "FerloRuleEvaluationException" raised;
// nothing is kept, so the next read tries again. Other files are read in
// this process (ComVantorel_PemmetTextImporter). The kept text is in
// canonical decomposed form (NFD).
//
// Between passes the text of every file but plain text is kept in the
// user's text cache (ComVantorel_FerloTextContentCache), keyed by the file's
// device, inode, size and modification time: a later pass (a new file data)
// takes it from there and extracts again only what changed. A text that
// changed while it was extracted is not kept there.
//
// Search: there is no content index on this system, so containsText reads
// the file's text and looks for a word that begins with the searched text,
// ignoring case and accents on both sides (ComVantorel_FerloTextSearch).
// The execution context's "Text Content Query Cache", which served an
// index's folder-wide answers, is left alone: the text cache stands in for
// the index.
//
// Display: in the pane, a caller that sets a loading callback first gets
// "Loading…" from ferloDisplayValue and later the text (or the reason it
// could not be read) through the callback, called on a background thread;
// the worker, which sets none, gets the text at once.
//
// The proxy links to its file data weakly; copy() answers the proxy. One
// load at a time runs per proxy; the display never waits for one.
class ComVantorel_FerloTextContentProxy final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloTextContentProxy"); }
    static inline const QString pdfType = QStringLiteral("com.adobe.pdf");
    static inline const QString plainTextType = QStringLiteral("public.plain-text");

    using CompletionBlock = std::function<void(const QString& text)>;

    explicit ComVantorel_FerloTextContentProxy(const std::weak_ptr<ComVantorel_FerloFileData>& fileData);
    static std::shared_ptr<ComVantorel_FerloTextContentProxy>
    initWithFileData(const std::shared_ptr<ComVantorel_FerloFileData>& fileData);

    std::shared_ptr<ComVantorel_FerloFileData> fileData() const;

    // Whether the text holds a word beginning with `text` (a string, or any
    // value by its description). A file without text gives NO. Raises as
    // textContent does.
    bool containsText(const platform::Value& text);
    // The file's text; none when it has none (an empty document is ""). See
    // the class comment for what raises.
    std::optional<QString> textContent();
    // Whether `pattern` (an object that is a ComVantorel_FerloStringMatching)
    // matches the text as content. A file without text gives NO; any other
    // argument raises "FerloRuleEvaluationException".
    bool containsPattern(const platform::Value& pattern);

    // The text; see the class comment.
    QString ferloDisplayValue();
    CompletionBlock loadingCompletionBlock() const;
    void setLoadingCompletionBlock(CompletionBlock block);

    // Seconds the text tool may run for one file; by default the limit every
    // task of the system has (PemmetTaskOptions).
    double extractionTimeout() const;
    void setExtractionTimeout(double seconds);

    static QString loadingText();

    QString className() const override { return archivedClassName(); }
    QString description() const override;
    platform::ObjectPtr copy() const override;

private:
    // Extracts the text of `file` (taking it from the user's text cache when
    // kept there) and keeps it on the file data.
    std::optional<QString> extract(ComVantorel_FerloFileData& file) const;
    QString extractWithImporter(const QString& path) const;
    void startLoadingJob();
    QString textOrReason();

    std::weak_ptr<ComVantorel_FerloFileData> fileData_;
    // One load at a time; held while the text is extracted.
    std::mutex loadMutex_;
    // Guards everything below; held only briefly, so the display never
    // waits for a load.
    mutable std::mutex mutex_;
    CompletionBlock loadingCompletionBlock_;
    double extractionTimeout_;
    bool loadingJobRunning_ = false;
};
