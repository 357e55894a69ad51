#pragma once

// Standard output as a place for an entry's bytes and the tool's tables.

namespace pbo {

// Bytes written to stdout go out as they are (Windows would otherwise turn each
// "\n" into "\r\n").
void UseBinaryStdout();

// Stdout flushed and checked: false (reported) when it could not be written, as
// on a full device.
bool FinishStdout();

}  // namespace pbo
