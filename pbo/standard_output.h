#pragma once

// Standard input and output as places for archives, entries and tables: the
// operand "-" stands for them, as it does for tar and zstd.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {

// Whether an archive operand means standard input or output.
inline bool IsStandardStream(std::string_view operand) {
    return operand == "-";
}

// All of standard input, read as bytes; false (with the reason) when it cannot be read.
bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& reason);

// Bytes written to stdout go out as they are (Windows would otherwise turn each
// "\n" into "\r\n").
void UseBinaryStdout();

// Stdout flushed and checked: false (reported) when it could not be written, as
// on a full device.
bool FinishStdout();

}  // namespace pbo
