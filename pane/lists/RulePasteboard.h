#pragma once

#include "model/rules/Rule.h"
#include "platform/core/Error.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <vector>

class QMimeData;

// Rules as clipboard and drag bytes: a keyed archive whose root is the list
// of rules, each with its own coding keys.
//
// Any program can write the clipboard or start a drag with our type, so the
// bytes are hostile: more than maxArchiveSize is refused unread, the decode
// allows the rule classes only (and what a rule allows for its own fields),
// refuses strong cycles and bounds its walks, and a root that is not a
// non-empty list of rules is refused, as is a list with a rule that did
// not decode whole (kept as stored) or whose conditions nest deeper than
// maxConditionNesting. A refusal answers no rules and an error whose text
// says why, for the user.
class ComVantorel_FerloRulePasteboard {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloRulePasteboard)

public:
    using RulePtr = ComVantorel_FerloRulePtr;

    static inline const QString rulesType = QStringLiteral("application/x-ferlo-rules");
    // Far above any honest rule list (a whole rules file is a few hundred KiB).
    static constexpr qsizetype maxArchiveSize = qsizetype(16) << 20;
    // Far deeper than the rule editor nests conditions.
    static constexpr int maxConditionNesting = 64;

    static QString pasteErrorTitle() { return tr("Could not paste rules"); }
    static QString dropErrorTitle() { return tr("Could not drop rules"); }
    static QString unreadableText() { return tr("Ferlo cannot read these rules: %1"); }

    ComVantorel_FerloRulePasteboard() = delete;

    static QByteArray archiveRules(const std::vector<RulePtr>& rules);
    static std::vector<RulePtr> unarchiveRules(const QByteArray& data, platform::Error* error);
    // Whether the data offers rules under our type.
    static bool hasRules(const QMimeData* mime);
};
