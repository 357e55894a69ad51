#pragma once

// What an archive's entries hold, told apart by content: what diff compares and
// patch make takes its rows from, so that both call the same entries changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/archive_format.h"

namespace pbo {

// An entry's size and two independent 64-bit hashes of its bytes, so that entries
// of equal fingerprints hold the same bytes but for a chance too small to matter.
// The archives' own checksums are too weak for this (they only add the bytes up).
struct ContentFingerprint {
    std::uint64_t size = 0;
    std::uint64_t fnv = 0xcbf29ce484222325ull;
    std::uint64_t mix = 0x9e3779b97f4a7c15ull;
    bool operator==(const ContentFingerprint&) const = default;

    // Takes in the next bytes of the entry: the same for any split into pieces.
    void add(std::span<const std::uint8_t> bytes) {
        size += bytes.size();
        for (const std::uint8_t b : bytes) {
            fnv = (fnv ^ b) * 0x100000001b3ull;
            mix = (mix + b + 1) * 0xff51afd7ed558ccdull;
            mix ^= mix >> 29;
        }
    }
};

struct EntryContent {
    std::string name;
    ContentFingerprint fingerprint;
    std::vector<std::uint8_t> bytes;  // only when asked for
};

// An archive's entries by content, with what else diff compares: the records as
// they stand and the product block.
struct ArchiveContents {
    std::vector<EntryContent> entries;
    std::vector<core::EntryRecord> records;  // in the same order
    std::vector<std::uint8_t> productBlock;  // as much of it as the file holds; empty: none
};

// As ReadEntryContents, with the records and the product block.
std::optional<ArchiveContents> ReadArchiveContents(const std::filesystem::path& path,
                                                   bool keepBytes, int& code);

// Every entry of the archive at `path` in the archive's order, each expanded and
// fingerprinted; with `keepBytes` its bytes kept too, else they stream through the
// decoder's window and memory stays small whatever the entries' sizes. Nothing
// when the archive cannot be read to its end, or an entry is damaged, a data size
// field that does not match its block included (reported; `code` says how).
std::optional<std::vector<EntryContent>> ReadEntryContents(const std::filesystem::path& path,
                                                           bool keepBytes, int& code);

}  // namespace pbo
