#include "model/tokens/Registration.h"

#include "model/files/Registration.h"
#include "model/tokens/AbstractFileSpecifier.h"
#include "model/tokens/CounterFormatToken.h"
#include "model/tokens/DateFormatToken.h"
#include "model/tokens/DateMatchToken.h"
#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/FormatToken.h"
#include "model/tokens/LogMessageFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "model/tokens/TextReplacement.h"
#include "model/tokens/TimeRecurrence.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/DateComponentsValue.h"
#include "platform/core/IndexSet.h"

#include <mutex>

void ferloRegisterTokenClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ferloRegisterFileModelClasses();
        platform::IndexSet::registerClass();
        platform::DateComponentsValue::registerClass();
        platform::ClassRegistry::add<ComVantorel_FerloTimeRecurrence>();
        const QString formatToken = ComVantorel_FerloFormatToken::archivedClassName();
        platform::ClassRegistry::add<ComVantorel_FerloFormatToken>();
        platform::ClassRegistry::add<ComVantorel_FerloTextReplacement>();
        platform::ClassRegistry::add<ComVantorel_FerloDateFormatToken>({formatToken});
        const QString matchToken = ComVantorel_FerloMatchToken::archivedClassName();
        platform::ClassRegistry::add<ComVantorel_FerloMatchToken>({formatToken});
        platform::ClassRegistry::add<ComVantorel_FerloDateMatchToken>({matchToken, formatToken});
        platform::ClassRegistry::add<ComVantorel_FerloPattern>();
        const QString filenameToken = ComVantorel_FerloFilenameFormatToken::archivedClassName();
        platform::ClassRegistry::add<ComVantorel_FerloFilenameFormatToken>({formatToken});
        platform::ClassRegistry::add<ComVantorel_FerloCounterFormatToken>({filenameToken, formatToken});
        platform::ClassRegistry::add<ComVantorel_FerloDynamicTagToken>({formatToken});
        platform::ClassRegistry::add<ComVantorel_FerloLogMessageFormatToken>({formatToken});
        platform::ClassRegistry::add<ComVantorel_FerloAbstractFileSpecifier>();
    });
}
