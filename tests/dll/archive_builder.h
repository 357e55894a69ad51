#pragma once

// Archives built by the tests themselves, entry by entry, with data blocks given
// as bytes (so that damaged ones can be made on purpose).

#include <cstdint>
#include <string>
#include <vector>

#include "core/archive_format.h"
#include "file_helpers.h"

namespace kvr::test {

struct TestEntry {
    core::EntryRecord record;
    Bytes block;
};

// A stored entry of `content`.
TestEntry Stored(std::string name, const Bytes& content, std::int32_t timeStamp = 0);
// A compressed entry whose token stream is nothing but literals (groups of eight,
// so that exactly 8 bytes are produced per flag group), with its checksum.
TestEntry LiteralCompressed(std::string name, const Bytes& content, std::int32_t timeStamp = 0);
// A compressed entry encoded by the core's encoder.
TestEntry Encoded(std::string name, const Bytes& content, std::int32_t timeStamp = 0);

Bytes MakeTestArchive(const std::vector<TestEntry>& entries);
Bytes Concat(Bytes a, const Bytes& b);

}  // namespace kvr::test
