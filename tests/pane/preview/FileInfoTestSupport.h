/*
 * Supplies the file info tests with real files on disk, a short fixed attribute list and rule
 * match records in a chosen state. A test builds a FileFixture, passes its file data with a
 * Verdict to record(), and gives source() to the loader or controller it tests. The fixture must
 * outlive that use, since its folder is removed along with it.
 */
#pragma once

#include "model/files/FileData.h"
#include "model/rules/RuleMatchRecord.h"
#include "pane/preview/FileInfoLoader.h"
#include "tests/model/rules/ConditionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fileinfotest {

using Loader = ComVantorel_FerloFileInfoLoader;
using Record = ComVantorel_FerloRuleMatchRecord;

// A temporary folder holding "invoice 2026.pdf" (4 KiB, no comment) and a
// folder "archive" with two files.
struct FileFixture {
    // The checks here are EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow.
    FileFixture()
    {
        EXPECT_TRUE(dir.isValid());
        QFile document(dir.filePath(QStringLiteral("invoice 2026.pdf")));
        EXPECT_TRUE(document.open(QIODevice::WriteOnly));
        document.write(QByteArray(4096, 'x'));
        // Closing flushes the 4096 bytes before file data is made for the path; the object itself
        // lives on to the end of the constructor.
        document.close();
        EXPECT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("archive")));
        for (const char* name : {"archive/a.txt", "archive/b.txt"}) {
            QFile file(dir.filePath(QString::fromUtf8(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(100, 'y'));
        }
        file = ComVantorel_FerloFileData::fileDataWithPath(dir.filePath(QStringLiteral("invoice 2026.pdf")));
        folder = ComVantorel_FerloFileData::fileDataWithPath(dir.filePath(QStringLiteral("archive")));
    }

    // Declared first and so destroyed last: the folder goes only after both file data pointers are
    // released.
    QTemporaryDir dir;
    std::shared_ptr<ComVantorel_FerloFileData> file;
    std::shared_ptr<ComVantorel_FerloFileData> folder;
};

// The attributes the tests list, in this order.
inline QList<Loader::VocabularyEntry> vocabulary()
{
    return {{QStringLiteral("name"), QStringLiteral("Name")},
            {QStringLiteral("extension"), QStringLiteral("Extension")},
            {QStringLiteral("finderComment"), QStringLiteral("Comment")},
            {QStringLiteral("labelColor"), QStringLiteral("Label")},
            {QStringLiteral("tags"), QStringLiteral("Tags")},
            {QStringLiteral("sizeObject"), QStringLiteral("Size")}};
}

inline Loader::Source source(QList<Loader::VocabularyEntry> entries = vocabulary())
{
    // Only the vocabulary is replaced; the rest stays as the default source has it. The lambda
    // holds its own copy of the entries, so it may be called after this function returns.
    Loader::Source source = Loader::defaultSource();
    source.vocabulary = [entries] { return entries; };
    return source;
}

// Filled by position, so the field order matters: {true, false, {"name"}, {"finderComment"}, {}}
// is evaluated, not matching, one field matched, one failed, no error. A bare {} is a rule that
// was not evaluated.
struct Verdict {
    bool evaluated = false;
    bool matches = false;
    QStringList matched;
    QStringList failed;
    std::optional<QString> error;
};

inline std::shared_ptr<Record> record(const std::shared_ptr<FakeRule>& rule,
                                      const std::shared_ptr<ComVantorel_FerloFileData>& file, const Verdict& verdict)
{
    auto result = std::make_shared<Record>(rule, file);
    result->setEvaluated(verdict.evaluated);
    result->setMatch(verdict.matches);
    for (const QString& key : verdict.matched)
        result->addMatchedField(key);
    for (const QString& key : verdict.failed)
        result->addFailedField(key);
    result->setErrorString(verdict.error);
    return result;
}

} // namespace fileinfotest
