#pragma once

#include <QObject>
#include <QString>

// The alert after reading rules removed actions of a kind that is no longer
// supported (the conversion of older rules files drops them): at the main
// view's load for the folders' rules, and after an import.
class ComVantorel_FerloRetiredActionAlert {
public:
    static inline const QString addKeywordsAction = QStringLiteral("Add Keywords");
    static inline const QString addOpenMetaTagsAction = QStringLiteral("Add OpenMeta tags");

    ComVantorel_FerloRetiredActionAlert() = delete;

    static QString title(const QString& actionName)
    {
        return QObject::tr("\"%1\" action no longer supported").arg(actionName);
    }
    static QString text(const QString& actionName)
    {
        return QObject::tr("The \"%1\" action is no longer supported.  Any instances of it in your rules have been "
                           "removed. If you have any questions about this, please contact support.")
            .arg(actionName);
    }
};
