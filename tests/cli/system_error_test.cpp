// The one table of system errors: the causes a modder meets named in the same
// words on both systems (Windows: from the Win32 error, which errno folds into
// something else), and a full device named by the writer that meets it.

#include "disk/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "disk/file_io.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pbo {
namespace {

struct ErrorCase {
    const char* label;
    unsigned long error;  // Win32 error on Windows, errno elsewhere
    const char* text;
    bool closedPipe;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.label;
}

class SystemErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SystemErrors, AreNamedByTheirCause) {
    const auto& c = GetParam();
    EXPECT_EQ(SystemErrorText(c.error), c.text);
    EXPECT_EQ(IsClosedPipe(c.error), c.closedPipe);
#ifdef _WIN32
    // The standard library's codes of the system's own category take the same words.
    EXPECT_EQ(
        ReasonFromErrorCode(std::error_code(static_cast<int>(c.error), std::system_category())),
        c.text);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemErrors,
    ::testing::Values(
#ifdef _WIN32
        ErrorCase{"disk_full", ERROR_DISK_FULL, "No space left on device", false},
        ErrorCase{"handle_disk_full", ERROR_HANDLE_DISK_FULL, "No space left on device", false},
        ErrorCase{"held_by_another", ERROR_SHARING_VIOLATION,
                  "The file is in use by another process", false},
        ErrorCase{"locked_by_another", ERROR_LOCK_VIOLATION,
                  "The file is in use by another process (part of it is locked)", false},
        ErrorCase{"mapped_by_another", ERROR_USER_MAPPED_FILE,
                  "The file is in use by another process (it is mapped)", false},
        ErrorCase{"denied", ERROR_ACCESS_DENIED, "Permission denied", false},
        ErrorCase{"missing", ERROR_FILE_NOT_FOUND, "No such file or directory", false},
        ErrorCase{"missing_folder", ERROR_PATH_NOT_FOUND, "No such file or directory", false},
        ErrorCase{"pipe_closing", ERROR_NO_DATA, "Broken pipe", true},
        ErrorCase{"pipe_broken", ERROR_BROKEN_PIPE, "Broken pipe", true},
        ErrorCase{"pipe_not_connected", ERROR_PIPE_NOT_CONNECTED, "Broken pipe", true}
#else
        ErrorCase{"disk_full", ENOSPC, "No space left on device", false},
        ErrorCase{"denied", EACCES, "Permission denied", false},
        ErrorCase{"pipe_broken", EPIPE, "Broken pipe", true}
#endif
        ),
    [](const auto& param_info) { return std::string(param_info.param.label); });

#ifdef _WIN32
// An error outside the table keeps the system's own text, on one line.
TEST(SystemErrors, OthersTakeTheSystemsText) {
    const std::string text = SystemErrorText(ERROR_INVALID_FUNCTION);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
}
#endif

// A full device met by the C library's writer is named so, not "Invalid argument".
TEST(SystemErrors, AFullDeviceIsNamedByItsWriter) {
#ifdef _WIN32
    const std::filesystem::path full = L"Z:\\dev\\full";  // Wine's view of /dev/full
#else
    const std::filesystem::path full = "/dev/full";
#endif
    FileWriter writer;
    std::string reason;
    if (!writer.create(full, reason))
        GTEST_SKIP() << "no full device here: " << reason;
    const std::vector<std::uint8_t> piece(1 << 20, 'x');
    const bool written = writer.write(piece, reason) && writer.close(reason);
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "No space left on device");
}

}  // namespace
}  // namespace pbo
