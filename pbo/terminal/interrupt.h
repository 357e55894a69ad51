#pragma once

// Ctrl-C, SIGINT and SIGTERM: the handler only raises a flag; the work checks it
// at its progress points and unwinds with Interrupted, so that every temporary
// file is removed by its owner and the progress bar is cleared on the way out.
// A second Ctrl-C ends the process at once.

namespace pbo {

struct Interrupted {};

void InstallInterruptHandlers();

// Throws Interrupted once an interrupt has arrived, or the work was stopped.
void ThrowIfInterrupted();

// Stops the work as an interrupt does, because the reader of stdout went away (a
// pipe to `head` that has what it wanted): the command unwinds at its next
// progress point, and the process ends without a message.
void StopForClosedOutput();
bool StoppedForClosedOutput();

}  // namespace pbo
