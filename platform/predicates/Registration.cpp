#include "platform/predicates/Registration.h"

#include "platform/core/ClassRegistry.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/CompoundPredicate.h"
#include "platform/predicates/Expression.h"
#include "platform/predicates/ValuePredicate.h"

#include <mutex>

using platform::ClassRegistry;

void platformRegisterPredicateClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList predicate{platform::Predicate::archivedClassName()};
        ClassRegistry::add<platform::ComparisonPredicate>(predicate);
        ClassRegistry::add<platform::CompoundPredicate>(predicate);
        ClassRegistry::registerClass(platform::ValuePredicate::trueClassName(), predicate,
                                     [] { return std::make_shared<platform::ValuePredicate>(true); });
        ClassRegistry::registerClass(platform::ValuePredicate::falseClassName(), predicate,
                                     [] { return std::make_shared<platform::ValuePredicate>(false); });
        ClassRegistry::add<platform::Expression>();
    });
}
