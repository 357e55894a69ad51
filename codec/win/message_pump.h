#pragma once

// The caller's waiting messages dispatched while a worker runs, so its windows stay
// alive.

namespace kvr {

// Dispatches every message waiting in the calling thread's queue. A WM_QUIT met on
// the way is taken off the queue and dropped, and the pump stops there: a worker
// call is never ended by it, and the caller's own loop never sees it.
void PumpMessages();

}  // namespace kvr
