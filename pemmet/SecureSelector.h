#pragma once

#include <QString>

// Whether a comparison decoded from a rules file may send `selector` to the
// values it compares. Only the operators of the rule vocabulary may run; any
// other name (a method that was never meant to be an operator) is refused,
// so that a crafted rules file cannot make evaluation call into arbitrary
// code. An empty selector (a plain comparison) is accepted.
bool PemmetIsSecureSelector(const QString& selector);
