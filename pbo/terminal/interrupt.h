#pragma once

// Ctrl-C, SIGINT and SIGTERM: the handler only raises a flag; the work checks it
// at its progress points and unwinds with Interrupted, so that every temporary
// file is removed by its owner and the progress bar is cleared on the way out.
// A second Ctrl-C ends the process at once.

namespace pbo {

struct Interrupted {};

void InstallInterruptHandlers();

// Throws Interrupted once an interrupt has arrived.
void ThrowIfInterrupted();

}  // namespace pbo
