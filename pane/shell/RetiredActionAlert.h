#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The alert after reading rules removed actions of a kind that is no longer
// supported (the conversion of older rules files drops them): at the main
// view's load for the folders' rules, and after an import.
class ComVantorel_FerloRetiredActionAlert {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloRetiredActionAlert)

public:
    static inline const QString addKeywordsAction = QStringLiteral("Add Keywords");
    static inline const QString addOpenMetaTagsAction = QStringLiteral("Add OpenMeta tags");

    ComVantorel_FerloRetiredActionAlert() = delete;

    static QString title(const QString& actionName)
    {
        return tr("\"%1\" action no longer supported").arg(actionName);
    }
    // The names of the retired kinds that reading rules dropped since the
    // last call, in a fixed order; the rule sets' found-flags are cleared.
    static QStringList takeFoundActionNames();
    static QString text(const QString& actionName)
    {
        return tr("The \"%1\" action is no longer supported.  Any instances of it in your rules have been "
                  "removed. If you have any questions about this, please contact support.")
            .arg(actionName);
    }
};
