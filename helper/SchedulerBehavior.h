#pragma once

// Why the scheduler starts a worker run. It decides what the worker is told
// changed and whether it gets "force" (see FerloScheduler):
// - fileEvents: file events arrived (the handler already recorded them);
// - requested: the time the worker asked for;
// - scan: a whole-folder scan (first scan, tickle, mount, re-run after
//   events or errors, re-armed scan);
// - user: the user asked for a run (the worker gets "force").
// The values are those of the described run behaviours 0 to 3.
enum class FerloSchedulerBehavior : unsigned { fileEvents = 0, requested = 1, scan = 2, user = 3 };
