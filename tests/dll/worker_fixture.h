#pragma once

// What every export-level test needs: the real library, a probe window for its
// progress, a catcher for its message boxes and a folder of its own.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "file_helpers.h"
#include "loader/kvr_ex_library.h"
#include "message_box_catcher.h"
#include "progress_probe.h"

namespace kvr::test {

inline constexpr const char* kCaption = "Error has occured";

// A test name made of the letters and digits of a case's description.
inline std::string CaseName(std::string_view what) {
    std::string name;
    for (char c : what)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class WorkerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(module.loaded()) << "kvr_ex.dll beside the test program"; }

    // Calls a worker export with the probe's controls; the paths get their two NULs.
    bool call(const char* exportName, const std::string& first, const std::string& destination) {
        const kvr_ex::WorkerFunction worker = module.worker(exportName);
        EXPECT_NE(worker, nullptr) << exportName;
        if (!worker)
            return false;
        const std::string a = first + '\0';
        const std::string b = destination + '\0';
        return worker(probe.window(), a.c_str(), b.c_str(), probe.bar(), probe.label()) != 0;
    }
    bool unpack(const std::string& archive, const std::string& destination) {
        return call(kvr_ex::kDecompressExport, archive, destination);
    }
    bool compress(const std::string& folder, const std::string& destination) {
        return call(kvr_ex::kCompressExport, folder, destination);
    }
    bool packPlain(const std::string& folder, const std::string& destination) {
        return call(kvr_ex::kPackExport, folder, destination);
    }

    kvr_ex::Library module = kvr_ex::Library::besideProgram();
    ProgressProbe probe;
    MessageBoxCatcher boxes;
    TempFolder temp;
};

}  // namespace kvr::test
