#pragma once

// Registers the action base and every action kind built so far, with their
// archived class names (the older ones included) and their action names in
// the rule editor's order; calling it again does nothing. Programs that
// decode rules (the worker, the pane) call it at start-up.
void ferloRegisterActionClasses();
