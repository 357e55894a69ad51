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
        NameCase{"..x\\y..z", true}, NameCase{"CONFIG.cpp", true}, NameCase{"COM10", true},
        NameCase{"a b.txt", true}, NameCase{"\xE9t\xE9.sqs", true}, NameCase{"..\\x", false},
        NameCase{"a\\..\\..\\x", false}, NameCase{"a\\..", false}, NameCase{"\\x", false},
        NameCase{"\\\\srv\\share\\x", false}, NameCase{"\\\\?\\C:\\x", false},
        NameCase{"C:x", false}, NameCase{"x::$DATA", false}, NameCase{"CON", false},
        NameCase{"con", false}, NameCase{"nul.txt", false}, NameCase{"AUX.txt", false},
        NameCase{"COM1", false}, NameCase{"lpt9.log", false}, NameCase{"dir\\PRN", false},
        NameCase{"CON .txt", false}, NameCase{"name.", false}, NameCase{"name ", false},
        NameCase{"dir.\\x", false},
        NameCase{"a\x01"
                 "b",
                 false},
        NameCase{"a\tb", false}, NameCase{"", false}, NameCase{"a\\\\b", false},
        NameCase{"a\\", false}, NameCase{".", false}, NameCase{"a?b", false},
        NameCase{"a*b", false}, NameCase{"a|b", false}, NameCase{"a<b", false},
        NameCase{"a\"b", false}));

// Every name Windows opens as a device instead of a file, as the core sees it: the
// tool's names in UTF-8, the library's in the ANSI code page (Windows-1252 here,
// where the superscripts are single bytes). Each stays a device with an extension
// and as the last part of a path; near misses are ordinary names.
class DeviceNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeviceNames, AreRefusedLikeConAndAux) {
    EXPECT_EQ(IsSafeEntryName(GetParam().name), GetParam().safe);
    if (!GetParam().safe) {
        EXPECT_FALSE(IsSafeEntryName("x\\" + GetParam().name));
        EXPECT_FALSE(IsSafeEntryName(GetParam().name + ".txt"));
        EXPECT_NE(EntryNameProblem(GetParam().name).find("is a device name"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceNames,
    ::testing::Values(
        NameCase{"CON", false}, NameCase{"aux", false}, NameCase{"CONIN$", false},
        NameCase{"conout$", false}, NameCase{"COM0", false}, NameCase{"lpt0", false},
        // The superscripts one, two and three in UTF-8 ...
        NameCase{"COM\xC2\xB9", false}, NameCase{"com\xC2\xB2", false},
        NameCase{"COM\xC2\xB3", false}, NameCase{"LPT\xC2\xB9", false},
        NameCase{"LPT\xC2\xB2", false}, NameCase{"lpt\xC2\xB3", false},
        // ... and as the code page's bytes.
        NameCase{"COM\xB9", false}, NameCase{"COM\xB2", false}, NameCase{"COM\xB3", false},
        NameCase{"LPT\xB9", false}, NameCase{"LPT\xB2", false}, NameCase{"LPT\xB3", false},
        // Near misses.
        NameCase{"CONIN", true}, NameCase{"CONIN$$", true}, NameCase{"xCONOUT$", true},
        NameCase{"COM10", true}, NameCase{"COM\xE2\x81\xB4", true},  // superscript four
        NameCase{"COM\xC2\xB9\xC2\xB9", true}, NameCase{"COM\xC2", true}, NameCase{"COM\xB4", true},
        NameCase{"LPT\xC2\xB0", true}, NameCase{"COMx", true}));

TEST(EntryFolder, IsEverythingUpToTheLastBackslash) {
    EXPECT_EQ(EntryFolder("a\\b\\c.txt"), "a\\b\\");
    EXPECT_EQ(EntryFolder("c.txt"), "");
}

}  // namespace
}  // namespace core
