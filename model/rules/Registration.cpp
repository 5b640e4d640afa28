#include "model/rules/Registration.h"

#include "model/files/Registration.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/CustomOperators.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/scripts/Registration.h"
#include "model/tokens/Registration.h"
#include "pemmet/Registration.h"
#include "platform/predicates/Registration.h"

#include <mutex>

void ferloRegisterRuleClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platformRegisterPredicateClasses();
        pemmetRegisterClasses();
        ferloRegisterFileModelClasses();
        ferloRegisterScriptClasses();
        ferloRegisterTokenClasses();
        ComVantorel_FerloCompoundPredicate::registerClasses();
        ComVantorel_FerloPredicateProxyToken::registerClasses();
        ComVantorel_FerloCustomOperators::registerOperators();
    });
}
