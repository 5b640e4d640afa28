#pragma once

// Registers the archived predicate classes ("NSPredicate" subclasses
// "NSComparisonPredicate", "NSCompoundPredicate", "NSTruePredicate",
// "NSFalsePredicate", and "NSExpression") with platform::ClassRegistry.
// Call once before the first decode; calling again changes nothing.
void platformRegisterPredicateClasses();
