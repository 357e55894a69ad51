#pragma once

// The four commands. Each returns the process exit code (exit_code.h) and prints
// its own messages: results on stdout, warnings and errors on stderr.

#include <filesystem>

#include "archive_writer.h"

namespace pbo::cli {

int ListArchive(const std::filesystem::path& archive);
int UnpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                  bool quiet);
// `jobs` threads read and encode the files; the archive is the same for any number.
int PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
               PackMethod method, unsigned jobs, bool quiet);
int VerifyArchive(const std::filesystem::path& archive, bool quiet);

}  // namespace pbo::cli
