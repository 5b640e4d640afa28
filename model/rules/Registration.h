#pragma once

// Prepares the process for rules and conditions: registers the archivable
// classes that conditions may hold (platform predicates, tokens, patterns,
// recurrences, scripts, measurements, file aliases and the file model's
// classes, then the condition classes of this module) with
// platform::ClassRegistry, and the custom operators of comparisons with the
// platform predicates' operator table. Call it before the first decode or
// evaluation; calling it again does nothing.
void ferloRegisterRuleClasses();
