#include "pane/lists/RulePasteboard.h"

#include "model/rules/RuleSet.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QMimeData>

namespace {

const QString errorDomain = QStringLiteral("Ferlo");
constexpr long long unreadableCode = 901;

bool refuse(platform::Error* error, const QString& reason)
{
    return platform::fail(error, {errorDomain, unreadableCode, reason});
}

} // namespace

QByteArray ComVantorel_FerloRulePasteboard::archiveRules(const std::vector<RulePtr>& rules)
{
    platform::Array list;
    for (const RulePtr& rule : rules)
        list.append(platform::Value(rule));
    return list.isEmpty() ? QByteArray() : platform::KeyedArchiver::archivedData(platform::Value(list));
}

std::vector<ComVantorel_FerloRulePasteboard::RulePtr> ComVantorel_FerloRulePasteboard::unarchiveRules(
    const QByteArray& data, platform::Error* error)
{
    if (data.size() > maxArchiveSize) {
        refuse(error, QStringLiteral("the data is %1 MB, more than rules ever take.").arg(data.size() >> 20));
        return {};
    }
    ComVantorel_FerloRuleSet::registerClasses();
    QStringList allowed = platform::KeyedUnarchiver::standardValueClasses();
    allowed << ComVantorel_FerloRule::archivedClassName();
    platform::Error decodeError;
    platform::Value root;
    try {
        root = platform::KeyedUnarchiver::unarchivedObject(data, allowed, &decodeError);
    } catch (const platform::FerloException& exception) {
        decodeError = {errorDomain, unreadableCode, exception.reason()};
    } catch (const std::exception& exception) {
        decodeError = {errorDomain, unreadableCode, QString::fromLocal8Bit(exception.what())};
    }
    if (decodeError.isSet()) {
        refuse(error, decodeError.description);
        return {};
    }
    const platform::Array list = root.toArray();
    std::vector<RulePtr> rules = list.objectsOfClass<ComVantorel_FerloRule>();
    if (!root.isArray() || rules.empty() || qsizetype(rules.size()) != list.count()) {
        refuse(error, QStringLiteral("the data holds something other than a list of rules."));
        return {};
    }
    return rules;
}

bool ComVantorel_FerloRulePasteboard::hasRules(const QMimeData* mime)
{
    return mime && mime->hasFormat(rulesType);
}
