#pragma once

// Registers the archived script values of the actions (shell scripts and
// AppleScript/JavaScript scripts) with platform::ClassRegistry, together with
// the framework's classes they hold (file aliases). Call it before the first
// archiving of rules; calling it again does nothing.
void ferloRegisterScriptClasses();
