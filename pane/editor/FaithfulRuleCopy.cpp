/*
 * Copies a rule by archiving it and reading the archive back, and falls back on the rule's own
 * copy() when that gives no usable rule.
 */
#include "pane/editor/FaithfulRuleCopy.h"

#include "model/rules/PredicateExtensions.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QtGlobal>

ComVantorel_FerloRulePtr ComVantorel_FerloFaithfulRuleCopy::of(const ComVantorel_FerloRulePtr& rule)
{
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(platform::Value(platform::ObjectPtr(rule)), &error);
    const auto read = platform::KeyedUnarchiver::unarchivedObject(
                          data, ferloAllowedArchiveClasses() + QStringList{ComVantorel_FerloRule::archivedClassName()},
                          &error)
                          .as<ComVantorel_FerloRule>();
    // Nothing read and a rule merely kept as stored both count as failure.
    if (!read || read->isKeptAsStored()) {
        qWarning("Rule editor: a rule did not copy through its archive (%s); copied as objects",
                 qPrintable(error.description));
        return std::static_pointer_cast<ComVantorel_FerloRule>(rule->copy());
    }
    // Taken from the original, so the copy's active state doesn't hang on the archive.
    read->setActive(rule->isActive());
    read->resetIdentifier();
    return read;
}
