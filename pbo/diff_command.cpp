#include <algorithm>
#include <iostream>
#include <map>
#include <optional>

#include "byte_buffer.h"
#include "commands.h"
#include "exit_code.h"
#include "native_names.h"
#include "opened_archive.h"
#include "progress_bar.h"
#include "report.h"

namespace pbo {

namespace {

// What an entry holds, told apart by content: its size and two independent
// 64-bit hashes of its bytes, so that entries of equal fingerprints hold the same
// bytes but for a chance too small to matter. The archives' own checksums are
// too weak for this (they only add the bytes up).
struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t fnv = 0;
    std::uint64_t mix = 0;
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint FingerprintOf(std::span<const std::uint8_t> bytes) {
    Fingerprint f{bytes.size(), 0xcbf29ce484222325ull, 0x9e3779b97f4a7c15ull};
    for (const std::uint8_t b : bytes) {
        f.fnv = (f.fnv ^ b) * 0x100000001b3ull;
        f.mix = (f.mix + b + 1) * 0xff51afd7ed558ccdull;
        f.mix ^= f.mix >> 29;
    }
    return f;
}

// Each entry's fingerprint by name; a later entry of one name stands for it, as
// in an unpack. Nothing when the archive cannot be read to its end (reported).
std::optional<std::map<std::string, Fingerprint>> ReadFingerprints(const std::string& archive,
                                                                   int& code) {
    const auto path = PathFromUtf8(archive);
    OpenedArchive opened;
    code = opened.open(path, ShortHeader::Refuse);
    if (code != kExitOk)
        return std::nullopt;
    core::ArchiveReader& reader = opened.reader();
    std::map<std::string, Fingerprint> entries;
    core::ByteBuffer contents;
    while (reader.hasNext()) {
        const std::string name = reader.nextRecord().name;
        const core::EntryResult result = reader.readNext(contents, EntryProgress(nullptr, 0));
        if (result.status != core::EntryStatus::Ok) {
            ReportError(path, EscapedName(name) + ": " + DescribeEntryDamage(result));
            code = kExitDamaged;
            return std::nullopt;
        }
        entries[name] = FingerprintOf(contents);
    }
    return entries;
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
