#include "model/scripts/OSAScriptErrors.h"

QString ferloErrorStringWithOSStatus(long long status)
{
    switch (status) {
    case ferloOSAStatusCannotConvert: return QStringLiteral("A value could not be converted.");
    case ferloOSAStatusHandlerNotFound: return QStringLiteral("The script has no handler for this message.");
    case ferloOSAStatusTimedOut: return QStringLiteral("The script did not finish in time.");
    case ferloOSAStatusNotAScript: return QStringLiteral("The data is not a script.");
    case ferloOSAStatusLanguageUnavailable: return QStringLiteral("The script's language is not available.");
    case ferloOSAStatusScriptError: return QStringLiteral("The script raised an error.");
    case ferloOSAStatusSyntaxError: return QStringLiteral("The script has a syntax error.");
    default: return QStringLiteral("Script error %1.").arg(status);
    }
}

platform::Dictionary ferloOSAErrorInfo(long long status, const QString& message)
{
    const QString text = message.isEmpty() ? ferloErrorStringWithOSStatus(status) : message;
    return platform::Dictionary{{ferloOSAScriptErrorNumberKey, status},
                                {ferloOSAScriptErrorMessageKey, text},
                                {ferloOSAScriptErrorBriefMessageKey, text}};
}

std::optional<platform::Error> ferloErrorWithOSAErrorInfo(const platform::Dictionary& errorInfo)
{
    const platform::Value number = errorInfo.value(ferloOSAScriptErrorNumberKey);
    if (!number.isNumber())
        return std::nullopt;
    const long long code = number.toInteger();
    const QString message = errorInfo.value(ferloOSAScriptErrorMessageKey).toString();
    return platform::Error{ferloOSStatusErrorDomain, code,
                           message.isEmpty() ? ferloErrorStringWithOSStatus(code) : message};
}
