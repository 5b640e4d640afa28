#pragma once

#include "model/actions/Action.h"

#include "platform/core/ClassRegistry.h"

#include <QString>
#include <QStringList>

#include <memory>

// Registers the action kind T: its archived class (deriving from the action
// base, or from `superclasses` nearest first), the older class names under
// which earlier rule files stored it, and its action name, at its place in
// the rule editor's order.
template <typename T>
void ferloRegisterActionKind(const QStringList& olderClassNames = {}, const QStringList& superclasses = {})
{
    platform::ClassRegistry::add<T>(superclasses + QStringList{ComVantorel_FerloAction::archivedClassName()});
    for (const QString& older : olderClassNames)
        platform::ClassRegistry::registerAlias(older, T::archivedClassName());
    ComVantorel_FerloAction::registerActionClass(T().actionName(), T::archivedClassName(),
                                                 [] { return std::make_shared<T>(); });
}
