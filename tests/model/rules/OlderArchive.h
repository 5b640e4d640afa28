#pragma once

#include "model/rules/RuleSet.h"
#include "model/rules/RulesFile.h"

#include "platform/core/KeyedArchiver.h"
#include "tests/model/rules/ArchiveEditing.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

// Rules files as older versions of the program stored them, made with our
// own archiver: the set (built in memory in the older shapes) is archived,
// then its "version" is set to the older number (or removed, for the
// oldest files, which had none and no header either).
class OlderArchive {
public:
    // The bare archive of `set` carrying `version` (none: no "version" key).
    static QByteArray archive(const ComVantorel_FerloRuleSet& set, std::optional<qint64> version)
    {
        platform::Error error;
        const QByteArray current = ComVantorel_FerloRulesFile::archiveData(set, &error);
        EXPECT_FALSE(current.isEmpty()) << error.toString().toStdString();
        ArchiveEditing editing(current);
        const QList<std::uint64_t> sets = editing.entriesOfClass(ComVantorel_FerloRuleSet::archivedClassName());
        EXPECT_EQ(sets.size(), 1);
        platform::Dictionary entry = editing.entry(sets.value(0));
        if (!version) {
            entry.remove(QStringLiteral("version"));
        } else {
            platform::Array objects = editing.objects();
            objects.append(platform::Value(*version));
            entry.setValue(QStringLiteral("version"), platform::Uid{std::uint64_t(objects.count() - 1)});
        }
        return editing.bytes();
    }

    // A whole rules file: the header stamped `version`, its digest, the archive.
    static QByteArray file(const ComVantorel_FerloRuleSet& set, qint64 version)
    {
        const QByteArray body = archive(set, version);
        char number[4];
        qToBigEndian(quint32(version), number);
        return ComVantorel_FerloRulesFile::magic + QByteArray(number, 4)
            + QCryptographicHash::hash(body, QCryptographicHash::Sha256) + body;
    }
};
