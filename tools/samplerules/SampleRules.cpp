/*
 * Builds a fixed set of four rules from a rule vocabulary: tag PDFs, move images to Pictures under
 * `home`, unpack ZIP files and trash deb files by age. The conditions all go through one
 * ConditionMaker, which writes the first failure into the caller's error string and lets
 * construction carry on. ruleSet looks at that string once, after the rules are made, and returns
 * either the whole set or null. The caller's string must be non-null and empty on entry, since
 * text already in it counts as a failure.
 */
#include "tools/samplerules/SampleRules.h"

#include "model/actions/AddTagsAction.h"
#include "model/actions/MoveAction.h"
#include "model/actions/UnarchiveAction.h"
#include "model/files/Folder.h"
#include "model/files/TrashFolder.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Rule.h"

#include <QDir>

using platform::Array;
using platform::Value;

namespace {

// One condition made as the editor makes it: the vocabulary's operator for
// `operatorKey` applied to `attribute`.
class ConditionMaker {
public:
    ConditionMaker(const ComVantorel_FerloRuleSchema& schema, QString* error) : schema_(schema), error_(error) {}

    // An unknown operator or a refused predicate yields an empty Value, so a call can stand inside
    // an Array initializer; the failure is noticed later through failed().
    Value operator()(const QString& attribute, const QString& operatorKey, const Value& value)
    {
        const ComVantorel_FerloRuleSchema::OperatorPtr op = schema_.operatorForKey(operatorKey);
        if (!op) {
            fail(QStringLiteral("The vocabulary has no operator \"%1\".").arg(operatorKey));
            return Value();
        }
        platform::Error error;
        platform::PredicatePtr condition = ferloPredicateWithAttribute(attribute, *op, value, &error);
        if (!condition)
            fail(error.toString());
        return condition ? Value(condition) : Value();
    }

    bool failed() const { return !error_->isEmpty(); }

private:
    void fail(const QString& reason)
    {
        // The first reason stays; a later failure does not overwrite it.
        if (error_->isEmpty())
            *error_ = reason;
    }

    const ComVantorel_FerloRuleSchema& schema_;
    QString* error_;
};

ComVantorel_FerloRulePtr rule(const QString& name, const Array& conditions, const Array& actions)
{
    auto made = ComVantorel_FerloRule::initWithName(name);
    made->setCriteria(conditions);
    made->setActions(actions);
    return made;
}

Value moveTo(const ComVantorel_FerloFolder::Ptr& folder)
{
    auto move = std::make_shared<ComVantorel_FerloMoveAction>();
    move->setParameter(Value(folder));
    return Value(move);
}

} // namespace

ComVantorel_FerloRuleSetPtr ComVantorel_FerloSampleRules::ruleSet(const ComVantorel_FerloRuleSchema& schema,
                                                                  const QString& home, QString* error)
{
    ConditionMaker condition(schema, error);
    platform::Error folderError;
    const QString picturesPath = home + QStringLiteral("/Pictures");
    // The sample rules tool passes a new temporary directory as `home`, so Pictures does not exist
    // until this call creates it.
    QDir().mkpath(picturesPath);
    const ComVantorel_FerloFolder::Ptr pictures = ComVantorel_FerloFolder::folderWithPath(picturesPath, &folderError);
    if (!pictures) {
        *error = QStringLiteral("No folder for %1: %2").arg(picturesPath, folderError.toString());
        return nullptr;
    }

    auto tag = std::make_shared<ComVantorel_FerloAddTagsAction>();
    tag->setParameter(Value(Array{QStringLiteral("PDF")}));
    // The age in the last rule is 4 * 7 * 24 * 3600 = 2419200 seconds, which is four weeks.
    const Array rules{
        Value(rule(QStringLiteral("Tag PDF documents"),
                   Array{condition(QStringLiteral("typeObject"), QStringLiteral("kind is"), QStringLiteral("com.adobe.pdf"))},
                   Array{Value(tag)})),
        Value(rule(QStringLiteral("Sort pictures"),
                   Array{condition(QStringLiteral("typeObject"), QStringLiteral("kind is"), QStringLiteral("public.image"))},
                   Array{moveTo(pictures)})),
        Value(rule(QStringLiteral("Unpack ZIP archives"),
                   Array{condition(QStringLiteral("extension"), QStringLiteral("string is"), QStringLiteral("zip"))},
                   Array{Value(std::make_shared<ComVantorel_FerloUnarchiveAction>())})),
        Value(rule(QStringLiteral("Trash old installers"),
                   Array{condition(QStringLiteral("extension"), QStringLiteral("string is"), QStringLiteral("deb")),
                         condition(QStringLiteral("dateAdded"), QStringLiteral("date not in the last"),
                                   Value(qint64(4) * 7 * 24 * 3600))},
                   Array{moveTo(ComVantorel_FerloFolder::trashFolder())})),
    };
    // A failed condition has left an empty Value in its rule's array, so the rules must not be
    // handed out once one failed.
    if (condition.failed())
        return nullptr;
    auto set = std::make_shared<ComVantorel_FerloRuleSet>();
    set->setRules(rules);
    return set;
}
