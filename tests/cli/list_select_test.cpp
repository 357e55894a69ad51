// pbo list ARCHIVE NAME_OR_PATTERN...: only the entries selected, by the rule rm
// takes them by; one that selects nothing is said so.

#include <gtest/gtest.h>

#include "core/archive_format.h"
#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {
namespace {

namespace fs = std::filesystem;

Bytes Mod() {
    static const Bytes x = support::corpus::FromString("x");
    return BuildArchive(std::vector<core::PackItem>{{"config.cpp", x, 0},
                                                    {"scripts\\init.sqs", x, 0},
                                                    {"weapons\\config.cpp", x, 0},
                                                    {"weapons\\sub\\gun.sqf", x, 0},
                                                    {"\xc3\xbc"
                                                     "ber.txt",
                                                     x, 0}},
                        core::PackMethod::Stored);
}

// The names of `--porcelain` output, one a line.
std::string Names(const std::string& porcelain) {
    std::string names;
    std::size_t at = 0;
    while (at < porcelain.size()) {
        const std::size_t end = porcelain.find('\n', at);
        const std::string line = porcelain.substr(at, end - at);
        names += line.substr(0, line.find('\t')) + "\n";
        at = end == std::string::npos ? porcelain.size() : end + 1;
    }
    return names;
}

TEST(ListSelection, ListsWhatTheNamesAndPatternsSelect) {
    TempFolder dir;
    const std::string archive = (dir / "mod.pbo").string();
    WriteFile(archive, Mod(), 0);
    const struct {
        std::vector<std::string> patterns;
        int exitCode;
        const char* names;
        const char* err;  // a part of it; "" for none at all
    } cases[] = {
        // A name is that one entry, as cat and rm take it, not one deeper down.
        {{"config.cpp"}, 0, "config.cpp\n", ""},
        {{"CONFIG.CPP"}, 0, "config.cpp\n", ""},
        {{"/config.cpp"}, 0, "config.cpp\n", ""},
        // A folder's name, all under it.
        {{"weapons"}, 0, "weapons\\config.cpp\nweapons\\sub\\gun.sqf\n", ""},
        {{"weapons/sub/"}, 0, "weapons\\sub\\gun.sqf\n", ""},
        // Patterns at any depth, or from the top with a leading "/".
        {{"*.cpp"}, 0, "config.cpp\nweapons\\config.cpp\n", ""},
        {{"/*.cpp"}, 0, "config.cpp\n", ""},
        {{"**/*.sq?"}, 0, "scripts\\init.sqs\nweapons\\sub\\gun.sqf\n", ""},
        {{"\xc3\x9c"
          "BER.TXT"},
         0,
         "\xc3\xbc"
         "ber.txt\n",
         ""},
        // Several: what any selects, in the archive's order.
        {{"weapons\\sub", "config.cpp"}, 0, "config.cpp\nweapons\\sub\\gun.sqf\n", ""},
        // One that selects nothing is said so; what the others select is listed.
        {{"nothing"}, 2, "", "mod.pbo: no entry matches nothing"},
        {{"*.paa", "config.cpp"}, 2, "config.cpp\n", "no entry matches *.paa"},
        {{"config"}, 2, "", "no entry matches config"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"list", "--porcelain", archive};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());
        const auto run = RunTool(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.patterns[0] << ": " << run.err;
        EXPECT_EQ(Names(run.out), c.names) << c.patterns[0];
        if (*c.err)
            EXPECT_NE(run.err.find(c.err), std::string::npos) << c.patterns[0] << ": " << run.err;
        else
            EXPECT_EQ(run.err, "") << c.patterns[0];
    }
}

TEST(ListSelection, TheTableAndJsonCountWhatIsListedAndMoreArchivesEndInPbo) {
    TempFolder dir;
    const std::string a = (dir / "a.pbo").string(), b = (dir / "B.PBO").string();
    WriteFile(a, Mod(), 0);
    WriteFile(b, Mod(), 0);
    const auto table = RunTool({"list", a, "weapons"});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("\n2 entries "), std::string::npos) << table.out;
    const auto json = RunTool({"list", "--json", a, "*.cpp"});
    EXPECT_NE(json.out.find("\"totals\": {\"entries\": 2, \"size\": 2"), std::string::npos)
        << json.out;
    const auto both = RunTool({"list", "--porcelain", a, "config.cpp", b});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(both.out, "# " + a + "\nconfig.cpp\tstored\t1\t1\t1970-01-01 00:00:00\n# " + b +
                            "\nconfig.cpp\tstored\t1\t1\t1970-01-01 00:00:00\n");
}

}  // namespace
}  // namespace pbo::test
