#pragma once

// Standard input and output as places for archives, entries and tables: the
// operand "-" stands for them, as it does for tar and zstd.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {

// Whether an archive operand means standard input or output.
inline bool IsStandardStream(std::string_view operand) {
    return operand == "-";
}

// Whether `stream` (stdin, stdout) is a terminal.
bool IsTerminal(std::FILE* stream);

// All of standard input, read as bytes; false (with the reason) when it cannot be
// read, or is a terminal.
bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& reason);

// Bytes written to stdout go out as they are (Windows would otherwise turn each
// "\n" into "\r\n").
void UseBinaryStdout();

// Writes `bytes` to stdout (binary): false, reported once with the system's
// reason ("No space left on device"; on Windows the error the system gave the
// write), when it cannot be written. Nothing more is reported about stdout then.
bool WriteStdout(std::span<const std::uint8_t> bytes);

// Copies the file at `path` to stdout in pieces of a fixed size. False when the
// file cannot be read (`reason` says why) or stdout cannot be written (reported
// by WriteStdout; `reason` left empty).
bool CopyToStdout(const std::filesystem::path& path, std::string& reason);

// Stdout flushed and checked: false (reported, unless a write already was) when it
// could not be written, as on a full device.
bool FinishStdout();

}  // namespace pbo
