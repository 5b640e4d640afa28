#include "pane/editor/preview/SampleEvaluation.h"

#include "model/engine/FileDB.h"
#include "model/files/FileData.h"

#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using Context = ComVantorel_FerloFileData::ContextKeys;

// The database as the worker last left it, opened from a private copy; an
// empty one for the folder when there is none or it cannot be read.
std::unique_ptr<ComVantorel_FerloFileDB> snapshot(const QString& folderPath, const QString& databasePath)
{
    QTemporaryDir directory;
    if (directory.isValid() && !databasePath.isEmpty() && QFile::exists(databasePath)) {
        const QString copy = directory.filePath(QStringLiteral("snapshot.db"));
        const QString journal = databasePath + QStringLiteral(".journal");
        if (QFile::copy(databasePath, copy)) {
            if (QFile::exists(journal))
                QFile::copy(journal, copy + QStringLiteral(".journal"));
            if (std::unique_ptr<ComVantorel_FerloFileDB> database =
                    ComVantorel_FerloFileDB::readWithPath(folderPath, copy))
                return database;
        }
    }
    return ComVantorel_FerloFileDB::initWithPath(folderPath);
}

// The record of `condition` alone, as a rule of that one condition that
// needs it to hold gives it: the rule fills the record's fields the way the
// whole rule's evaluation does.
std::shared_ptr<ComVantorel_FerloRuleMatchRecord> evaluateCondition(const ComVantorel_FerloRule& rule,
                                                                   const platform::Value& condition,
                                                                   const std::shared_ptr<ComVantorel_FerloFileData>& file)
{
    const auto single = std::dynamic_pointer_cast<ComVantorel_FerloRule>(rule.copy());
    auto record = std::make_shared<ComVantorel_FerloRuleMatchRecord>(single, file);
    if (!single)
        return record;
    single->setCriteria(platform::Array{condition});
    single->setPredicateType(1);
    try {
        single->matchesObject(file, record);
    } catch (const std::exception& exception) {
        const auto* ferlo = dynamic_cast<const platform::FerloException*>(&exception);
        record->setErrorString(ferlo ? ferlo->reason() : QString::fromLocal8Bit(exception.what()));
    }
    return record;
}

} // namespace

ComVantorel_FerloSampleEvaluation::Result ComVantorel_FerloSampleEvaluation::run(const Request& request)
{
    Result result;
    result.generation = request.generation;
    if (!request.rule || !request.rule->cachedPredicate() ||
        request.rule->cachedPredicate()->subpredicates().empty())
        return result;
    std::unique_ptr<ComVantorel_FerloFileDB> database;
    std::shared_ptr<ComVantorel_FerloFileData> file;
    try {
        database = snapshot(request.folderPath, request.databasePath);
        const auto root = database->rootFileData();
        platform::Dictionary context = root->executionContext().value_or(platform::Dictionary());
        context.setValue(Context::watchedDirectory, request.folderPath);
        context.setValue(Context::processTime, platform::Clock::currentDate());
        context.setValue(Context::textContentQueryCache, platform::Dictionary());
        context.setValue(Context::previewMode, true);
        root->setExecutionContext(context);
        file = root->fileDataForDescendantAtPath(request.samplePath);
    } catch (const std::exception& exception) {
        result.error = QString::fromLocal8Bit(exception.what());
    }
    if (!file) {
        result.error = result.error.value_or(QStringLiteral("The file cannot be read."));
        return result;
    }
    result.record = std::make_shared<ComVantorel_FerloRuleMatchRecord>(request.rule, file);
    try {
        request.rule->matchesObject(file, result.record);
        result.error = result.record->errorString();
    } catch (const platform::FerloException& exception) {
        result.error = exception.reason();
    } catch (const std::exception& exception) {
        result.error = QString::fromLocal8Bit(exception.what());
    }
    if (result.error && !result.record->errorString())
        result.record->setErrorString(result.error);
    if (!request.rowConditions) {
        for (const platform::Value& condition : request.rule->criteria())
            result.conditionRecords.append(evaluateCondition(*request.rule, condition, file));
        return result;
    }
    for (const platform::PredicatePtr& condition : *request.rowConditions)
        result.conditionRecords.append(
            condition ? evaluateCondition(*request.rule, platform::Value(platform::ObjectPtr(condition)), file) : nullptr);
    return result;
}
