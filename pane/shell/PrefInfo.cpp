// The Info tab's side of the pane controller: version, run state, update
// checks and the status-bar switch.
#include "pane/shell/Pref.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "platform/core/PreferenceDomain.h"

void ComVantorel_FerloPref::initializeVersion()
{
    const QString version = ComVantorel_FerloCommon::ferloVersion();
    const platform::Value last = domain_->value(lastRunVersionKey);
    if (last.isNull() || last.toString() != version) {
        if (pemmetDebugOn())
            PemmetLog(QStringLiteral("DEBUG: Old version: %1  New version: %2").arg(last.toString(), version));
        newVersion_ = true;
        domain_->setValue(lastRunVersionKey, version);
    }
}
