// The bad-input matrix through ArchiveReader, the reading every unpacker (the
// library, pbo, the demo) uses. Built with AddressSanitizer and UBSan where the compiler has them,
// so a read outside the image or an overflow fails the run, not just a wrong value.

#include <gtest/gtest.h>

#include <map>

#include "bad_archives.h"
#include "core/archive_reader.h"
#include "core/entry_name.h"
#include "core/token_stream.h"

namespace reliability {
namespace {

struct Outcome {
    bool damaged = false;  // the reader reported anything wrong
    std::vector<std::pair<std::string, Bytes>> entries;
};

// Reads every entry it can. Checks on the way that nothing was allocated beyond
// what the image can justify and that the walk ends.
Outcome ReadAll(const Bytes& image) {
    Outcome out;
    core::ArchiveReader reader(image);
    const std::size_t records = reader.header().entries.size();
    EXPECT_LE(records * core::kEndRecordSize, image.size() + core::kEndRecordSize);
    out.damaged = reader.headerStatus() != core::HeaderStatus::Ok;
    const std::size_t allowance = core::MaxExpansion(image.size()) + core::kMaxMatch;
    std::vector<std::uint8_t> contents;
    std::size_t steps = 0;
    while (reader.hasNext()) {
        if (++steps > records) {
            ADD_FAILURE() << "the walk does not end";
            break;
        }
        const std::string name = reader.nextRecord().name;
        const core::EntryResult result = reader.readNext(contents);
        EXPECT_LE(contents.capacity(), std::max<std::size_t>(allowance, image.size()));
        if (result.status != core::EntryStatus::Ok)
            out.damaged = true;
        out.entries.emplace_back(name, contents);
    }
    if (out.entries.size() < records)
        out.damaged = true;
    return out;
}

TEST(HostileNames, AreRefusedAndTheGoodEntryAfterThemIsRead) {
    for (const bool stored : {false, true}) {
        for (const auto& c : HostileNameCases()) {
            SCOPED_TRACE(c.label + (stored ? " stored" : " compressed"));
            const Outcome got = ReadAll(ArchiveWithHostileName(c.name, stored));
            EXPECT_FALSE(got.damaged);
            ASSERT_EQ(got.entries.size(), 2u);
            EXPECT_FALSE(core::IsSafeEntryName(got.entries[0].first));
            EXPECT_EQ(got.entries[1].first, kGoodName);
            EXPECT_EQ(got.entries[1].second, GoodContents());
        }
    }
}

TEST(HostileNames, AnEmptyNameEndsTheHeaderAndWhatFollowsIsData) {
    const Outcome got = ReadAll(ArchiveWithEmptyNameFirst());
    EXPECT_FALSE(got.damaged);
    EXPECT_TRUE(got.entries.empty());
}

TEST(HostileNames, ANameOver255BytesIsCutAndTheNextRecordStillFound) {
    for (const std::size_t length : {256u, 300u, 1000u}) {
        const Outcome got = ReadAll(ArchiveWithLongName(length));
        EXPECT_FALSE(got.damaged) << length;
        ASSERT_EQ(got.entries.size(), 2u);
        EXPECT_EQ(got.entries[0].first, std::string(core::kMaxNameLength, 'n'));
        EXPECT_EQ(got.entries[1].second, GoodContents());
    }
}

TEST(HostileNames, TwoEntriesOfOneNameAreBothReadInOrder) {
    const Bytes first = {'o', 'l', 'd'}, later = {'n', 'e', 'w', '!'};
    const Outcome got = ReadAll(ArchiveWithDuplicateName("same.txt", first, later));
    ASSERT_EQ(got.entries.size(), 3u);
    EXPECT_EQ(got.entries[0].second, first);
    EXPECT_EQ(got.entries[1].second, later);
}

TEST(DamagedArchives, EveryCaseEndsCleanlyWithinTheImage) {
    std::map<std::string, std::pair<int, int>> tally;  // kind -> (cases, found damaged)
    for (const auto& a : AllDamagedArchives()) {
        SCOPED_TRACE(std::string(KindName(a.kind)) + " " + a.label);
        const Outcome got = ReadAll(a.image);
        auto& [cases, damaged] = tally[KindName(a.kind)];
        ++cases;
        damaged += got.damaged;
        // A cut anywhere before the end is always noticed.
        if (a.kind == DamageKind::Truncated) {
            EXPECT_TRUE(got.damaged);
        }
    }
    for (const auto& [kind, counts] : tally)
        std::printf("%-14s %5d cases, %5d reported damaged\n", kind.c_str(), counts.first,
                    counts.second);
}

}  // namespace
}  // namespace reliability
