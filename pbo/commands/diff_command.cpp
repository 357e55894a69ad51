#include <algorithm>
#include <iostream>
#include <map>
#include <optional>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "commands/commands.h"
#include "core/chunked_token_decoder.h"
#include "core/entry_stream.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/progress_bar.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// What an entry holds, told apart by content: its size and two independent
// 64-bit hashes of its bytes, so that entries of equal fingerprints hold the same
// bytes but for a chance too small to matter. The archives' own checksums are
// too weak for this (they only add the bytes up).
struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t fnv = 0xcbf29ce484222325ull;
    std::uint64_t mix = 0x9e3779b97f4a7c15ull;
    bool operator==(const Fingerprint&) const = default;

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

// Each entry's fingerprint by name; a later entry of one name stands for it, as
// in an unpack. The contents stream through the decoder's window, never held
// whole, so memory stays small whatever the entries' sizes. Nothing when the
// archive cannot be read to its end (reported).
std::optional<std::map<std::string, Fingerprint>> ReadFingerprints(const std::string& archive,
                                                                   int& code) {
    const auto path = PathFromUtf8(archive);
    OpenedArchive opened;
    code = opened.open(path, ShortHeader::Refuse);
    if (code != kExitOk)
        return std::nullopt;
    const auto& entries = opened.header().entries;
    core::SpanSource in(opened.image().subspan(opened.reader().position()));
    core::ChunkedTokenDecoder decoder;
    std::map<std::string, Fingerprint> fingerprints;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Fingerprint fingerprint;
        const auto result = core::StreamEntryData(in, entries[i], decoder,
                                                  [&](std::span<const std::uint8_t> bytes) {
                                                      fingerprint.add(bytes);
                                                      return true;
                                                  });
        if (result->status != core::EntryStatus::Ok) {
            ReportError(path,
                        EscapedName(entries[i].name) + ": " + BlockDamageText(entries, i, *result));
            code = kExitDamaged;
            return std::nullopt;
        }
        fingerprints[entries[i].name] = fingerprint;
    }
    return fingerprints;
}

}  // namespace

int DiffArchives(const std::string& before, const std::string& after, const Options&) {
    int code = kExitOk;
    const auto a = ReadFingerprints(before, code);
    if (!a)
        return code;
    const auto b = ReadFingerprints(after, code);
    if (!b)
        return code;
    std::size_t added = 0, removed = 0, changed = 0;
    auto ia = a->begin();
    auto ib = b->begin();
    while (ia != a->end() || ib != b->end()) {
        if (ib == b->end() || (ia != a->end() && ia->first < ib->first)) {
            std::cout << "- " << EscapedName(ia->first) << '\n';
            ++removed;
            ++ia;
        } else if (ia == a->end() || ib->first < ia->first) {
            std::cout << "+ " << EscapedName(ib->first) << '\n';
            ++added;
            ++ib;
        } else {
            if (!(ia->second == ib->second)) {
                std::cout << "M " << EscapedName(ia->first) << '\n';
                ++changed;
            }
            ++ia;
            ++ib;
        }
    }
    if (added + removed + changed == 0)
        return kExitOk;
    std::cout << added << " added, " << removed << " removed, " << changed << " changed\n";
    return kExitDifferent;
}

}  // namespace pbo
