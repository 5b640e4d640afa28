#pragma once

#include "model/files/FileData.h"
#include "model/rules/PredicateDelegate.h"
#include "model/rules/RuleMatchRecord.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/Expression.h"
#include "platform/predicates/Predicate.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

// A condition that remembers every file it was asked about and answers by
// the file's name, so that a test sees which parts and which items a
// compound evaluated. It can be told to raise for one name. The condition
// protocol treats it as a plain predicate (fire time never, no polling).
class RecordingPredicate final : public platform::Predicate {
public:
    using Answer = std::function<bool(const QString& name)>;

    RecordingPredicate(QString label, Answer answer) : label_(std::move(label)), answer_(std::move(answer)) {}

    static std::shared_ptr<RecordingPredicate> always(bool result)
    {
        return std::make_shared<RecordingPredicate>(result ? QStringLiteral("YES") : QStringLiteral("NO"),
                                                    [result](const QString&) { return result; });
    }
    static std::shared_ptr<RecordingPredicate> named(const QString& name)
    {
        return std::make_shared<RecordingPredicate>(QStringLiteral("NAME ") + name,
                                                    [name](const QString& seen) { return seen == name; });
    }

    QString predicateFormat() const override { return label_; }
    QString className() const override { return QStringLiteral("TestRecordingPredicate"); }

    // Names (last path components) of the files evaluated, in order.
    mutable QStringList seen;
    // Raises "FerloRuleEvaluationException" when asked about this name.
    QString raiseFor;

protected:
    bool evaluate(const platform::Value& object) const override
    {
        const auto file = object.as<ComVantorel_FerloFileData>();
        const QString name = file ? QFileInfo(file->path()).fileName() : QStringLiteral("?");
        seen.append(name);
        if (!raiseFor.isEmpty() && name == raiseFor)
            throw platform::FerloException(QStringLiteral("FerloRuleEvaluationException"),
                                           QStringLiteral("Cannot read ") + name);
        return answer_(name);
    }

private:
    QString label_;
    Answer answer_;
};

// Collects the records a condition reports.
class CollectingDelegate final : public ComVantorel_FerloPredicateDelegate {
public:
    void predicateEvaluated(const std::shared_ptr<ComVantorel_FerloRuleMatchRecord>& record) override
    {
        records.push_back(record);
    }
    std::vector<std::shared_ptr<ComVantorel_FerloRuleMatchRecord>> records;
};

// Comparisons as the rule editor builds them.
namespace conditions {

inline platform::PredicatePtr custom(const QString& keyPath, const QString& selector, const platform::Value& value)
{
    return platform::ComparisonPredicate::makeWithCustomSelector(
        platform::Expression::expressionForKeyPath(keyPath), platform::Expression::expressionForConstantValue(value),
        selector);
}

inline platform::PredicatePtr compare(const QString& keyPath, platform::ComparisonPredicate::OperatorType type,
                                      const platform::Value& value)
{
    using platform::ComparisonPredicate;
    return ComparisonPredicate::make(platform::Expression::expressionForKeyPath(keyPath),
                                     platform::Expression::expressionForConstantValue(value),
                                     ComparisonPredicate::Direct, type,
                                     ComparisonPredicate::CaseInsensitive | ComparisonPredicate::DiacriticInsensitive);
}

inline platform::PredicatePtr nameIs(const QString& name)
{
    return compare(QStringLiteral("name"), platform::ComparisonPredicate::EqualTo, name);
}

} // namespace conditions

// Sets a file's modification and access dates.
inline bool setFileDates(const QString& path, platform::Date modified, platform::Date accessed)
{
    const auto spec = [](platform::Date date) {
        const double unix = date.toUnixTime();
        timespec time{};
        time.tv_sec = time_t(unix);
        time.tv_nsec = long((unix - double(time.tv_sec)) * 1e9);
        return time;
    };
    const timespec times[2] = {spec(accessed), spec(modified)};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
