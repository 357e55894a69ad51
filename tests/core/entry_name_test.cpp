#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/entry_name.h"

namespace core {
namespace {

struct NameCase {
    std::string name;
    bool safe;
};

// Names the case by its text in test listings instead of dumping its bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"';
    for (unsigned char ch : c.name) {
        if (ch < 0x20 || ch >= 0x7F)
            *os << "\\x"
                << "0123456789ABCDEF"[ch >> 4] << "0123456789ABCDEF"[ch & 15];
        else
            *os << ch;
    }
    *os << '"';
}

class EntryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNames, AreRefusedWhenTheyLeaveTheFolderOrCannotBeFiles) {
    EXPECT_EQ(IsSafeEntryName(GetParam().name), GetParam().safe) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryNames,
    ::testing::Values(
        NameCase{"a.txt", true}, NameCase{"a\\b\\c.txt", true}, NameCase{"dir.x\\f", true},
        NameCase{"..x\\y..z", true}, NameCase{"CONFIG.cpp", true}, NameCase{"com0", true},
        NameCase{"COM10", true}, NameCase{"a b.txt", true}, NameCase{"\xE9t\xE9.sqs", true},
        NameCase{"..\\x", false}, NameCase{"a\\..\\..\\x", false}, NameCase{"a\\..", false},
        NameCase{"\\x", false}, NameCase{"\\\\srv\\share\\x", false},
        NameCase{"\\\\?\\C:\\x", false}, NameCase{"C:x", false}, NameCase{"x::$DATA", false},
        NameCase{"CON", false}, NameCase{"con", false}, NameCase{"nul.txt", false},
        NameCase{"AUX.txt", false}, NameCase{"COM1", false}, NameCase{"lpt9.log", false},
        NameCase{"dir\\PRN", false}, NameCase{"CON .txt", false}, NameCase{"name.", false},
        NameCase{"name ", false}, NameCase{"dir.\\x", false},
        NameCase{"a\x01"
                 "b",
                 false},
        NameCase{"a\tb", false}, NameCase{"", false}, NameCase{"a\\\\b", false},
        NameCase{"a\\", false}, NameCase{".", false}, NameCase{"a?b", false},
        NameCase{"a*b", false}, NameCase{"a|b", false}, NameCase{"a<b", false},
        NameCase{"a\"b", false}));

TEST(EntryFolder, IsEverythingUpToTheLastBackslash) {
    EXPECT_EQ(EntryFolder("a\\b\\c.txt"), "a\\b\\");
    EXPECT_EQ(EntryFolder("c.txt"), "");
}

}  // namespace
}  // namespace core
