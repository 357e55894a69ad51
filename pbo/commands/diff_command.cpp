/*
 * Compares two archives for the diff command. Each side is read whole and indexed by entry name.
 * EntryChanges then walks the two sorted name maps together like a merge, and ProductBlockChange
 * compares the product blocks. The change list and the optional block change go to either a text
 * report or a JSON object. The exit code tells whether anything differed.
 */
#include <algorithm>
#include <iostream>
#include <map>
#include <optional>

#include "archive/entry_contents.h"
#include "archive/product_block.h"
#include "archive/record_json.h"
#include "commands/commands.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/json_writer.h"
#include "terminal/report.h"

namespace pbo {

namespace {

// One side: its contents, and each entry's place among them by name; a later
// entry of one name stands for it, as in an unpack.
struct Side {
    ArchiveContents contents;
    // Each value indexes both contents.entries and contents.records. std::map keeps the names
    // sorted, which the merge in EntryChanges relies on.
    std::map<std::string, std::size_t> byName;
};

// Nothing when the archive cannot be read to its end (reported).
std::optional<Side> ReadSide(const std::string& archive, int& code) {
    // On failure ReadArchiveContents has already reported the problem and set code, which
    // DiffArchives returns unchanged.
    auto contents = ReadArchiveContents(PathFromUtf8(archive), false, code);
    if (!contents)
        return std::nullopt;
    Side side{std::move(*contents), {}};
    for (std::size_t i = 0; i < side.contents.entries.size(); ++i)
        side.byName[side.contents.entries[i].name] = i;
    return side;
}

enum class Change { Added, Removed, Changed };

struct EntryChange {
    Change change;
    std::string name;
    const core::EntryRecord* before = nullptr;
    const core::EntryRecord* after = nullptr;
};

// Entries added, removed and changed by content, in name order.
std::vector<EntryChange> EntryChanges(const Side& a, const Side& b) {
    std::vector<EntryChange> changes;
    // A single pass pairs the names of the two sorted maps. A name only in a is removed, a name
    // only in b is added, and a name in both is compared. For example, a {x, y} and b {y, z} give
    // removed x, then y compared, then added z.
    auto ia = a.byName.begin();
    auto ib = b.byName.begin();
    const auto recordA = [&](std::size_t i) { return &a.contents.records[i]; };
    const auto recordB = [&](std::size_t i) { return &b.contents.records[i]; };
    while (ia != a.byName.end() || ib != b.byName.end()) {
        // Once b is exhausted every remaining name of a counts as removed. The ia check guards the
        // comparison when a is exhausted too.
        if (ib == b.byName.end() || (ia != a.byName.end() && ia->first < ib->first)) {
            changes.push_back({Change::Removed, ia->first, recordA(ia->second), nullptr});
            ++ia;
        } else if (ia == a.byName.end() || ib->first < ia->first) {
            changes.push_back({Change::Added, ib->first, nullptr, recordB(ib->second)});
            ++ib;
        } else {
            // Only fingerprints decide. Entries whose other record fields differ but whose
            // fingerprints are equal give no change.
            if (!(a.contents.entries[ia->second].fingerprint ==
                  b.contents.entries[ib->second].fingerprint))
                changes.push_back(
                    {Change::Changed, ia->first, recordA(ia->second), recordB(ib->second)});
            ++ia;
            ++ib;
        }
    }
    return changes;
}

const char* ChangeWord(Change change) {
    switch (change) {
        case Change::Added:
            return "added";
        case Change::Removed:
            return "removed";
        case Change::Changed:
            return "changed";
    }
    return "";
}

// What became of the product block, and the parts that differ; nothing when
// both archives hold the same one, or neither holds one.
struct BlockChange {
    Change change;
    std::vector<std::string> parts;
};

std::optional<BlockChange> ProductBlockChange(const std::vector<std::uint8_t>& a,
                                              const std::vector<std::uint8_t>& b) {
    // An empty vector stands for no block, so neither side holding one is no change.
    if (a.empty() && b.empty())
        return std::nullopt;
    if (a.empty())
        return BlockChange{Change::Added, {}};
    if (b.empty())
        return BlockChange{Change::Removed, {}};
    // When both blocks are present, an empty list of differing parts means the blocks agree.
    std::vector<std::string> parts = ProductBlockDifferences(a, b);
    if (parts.empty())
        return std::nullopt;
    return BlockChange{Change::Changed, std::move(parts)};
}

void PrintText(const std::vector<EntryChange>& changes, const std::optional<BlockChange>& block) {
    if (block) {
        std::cout << "product block " << ChangeWord(block->change);
        for (std::size_t i = 0; i < block->parts.size(); ++i)
            std::cout << (i == 0 ? ": " : ", ") << block->parts[i];
        std::cout << '\n';
    }
    // The array is indexed by the Change value, so the enum order Added, Removed, Changed must
    // match the totals printed below.
    std::size_t counts[3] = {0, 0, 0};
    for (const EntryChange& c : changes) {
        const char mark = c.change == Change::Added ? '+' : c.change == Change::Removed ? '-' : 'M';
        std::cout << mark << ' ' << EscapedName(c.name) << '\n';
        ++counts[static_cast<int>(c.change)];
    }
    // With no differences nothing at all is printed, not even a summary of zeros.
    if (changes.empty() && !block)
        return;
    std::cout << counts[0] << " added, " << counts[1] << " removed, " << counts[2] << " changed";
    if (block)
        std::cout << ", product block " << ChangeWord(block->change);
    std::cout << '\n';
}

void WriteSideBlock(JsonWriter& json, const char* key, const std::vector<std::uint8_t>& block) {
    json.key(key);
    // A side without a product block is written as JSON null.
    if (block.empty())
        json.null();
    else
        WriteProductBlockJson(json, block);
}

void WriteSideRecord(JsonWriter& json, const char* key, const core::EntryRecord* record) {
    json.key(key);
    if (record == nullptr) {
        json.null();
        return;
    }
    json.beginObject();
    WriteRecordFields(json, *record);
    WriteStampTime(json, record->timeStamp);
    json.endObject();
}

void PrintJson(const std::string& before, const std::string& after, const Side& a, const Side& b,
               const std::vector<EntryChange>& changes, const std::optional<BlockChange>& block) {
    JsonWriter json(std::cout);
    json.beginObject().name("before", before).name("after", after);
    json.key("productBlock");
    // The value is null when the blocks agree or both are absent, matching the nullopt from
    // ProductBlockChange.
    if (!block) {
        json.null();
    } else {
        json.beginObject().key("change").string(ChangeWord(block->change));
        json.key("parts").beginArray();
        for (const auto& part : block->parts)
            json.string(part);
        json.endArray();
        WriteSideBlock(json, "before", a.contents.productBlock);
        WriteSideBlock(json, "after", b.contents.productBlock);
        json.endObject();
    }
    json.key("entries").beginArray(/*onLines=*/true);
    std::uint64_t counts[3] = {0, 0, 0};
    for (const EntryChange& c : changes) {
        json.beginObject().key("change").string(ChangeWord(c.change)).name("name", c.name);
        WriteSideRecord(json, "before", c.before);
        WriteSideRecord(json, "after", c.after);
        json.endObject();
        ++counts[static_cast<int>(c.change)];
    }
    json.endArray();
    json.key("totals")
        .beginObject()
        .key("added")
        .number(counts[0])
        .key("removed")
        .number(counts[1])
        .key("changed")
        .number(counts[2])
        .endObject();
    json.endObject();
    std::cout << '\n';
}

}  // namespace

int DiffArchives(const std::string& before, const std::string& after, const Options& options) {
    // Both ReadSide calls share this code. The first failure returns at once, so code carries only
    // that side's error.
    int code = kExitOk;
    const auto a = ReadSide(before, code);
    if (!a)
        return code;
    const auto b = ReadSide(after, code);
    if (!b)
        return code;
    const std::vector<EntryChange> changes = EntryChanges(*a, *b);
    const std::optional<BlockChange> block =
        ProductBlockChange(a->contents.productBlock, b->contents.productBlock);
    if (options.listFormat == ListFormat::Json)
        PrintJson(before, after, *a, *b, changes, block);
    else
        PrintText(changes, block);
    // A product block change alone still gives kExitDifferent.
    return changes.empty() && !block ? kExitOk : kExitDifferent;
}

}  // namespace pbo
