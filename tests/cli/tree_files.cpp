/*
 * Builds and inspects fixture trees: WriteFile lays down a file with given bytes and a chosen
 * modification time, ReadFile and ModificationStamp read those back, and FilesUnder lists a tree's
 * regular files so a test can compare a whole tree before and after a run.
 */
#include "tree_files.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace pbo::test {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const Bytes& bytes, std::int32_t stamp) {
    fs::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
    // stamp counts seconds since 1970 UTC; file_clock::from_sys turns it into the file system's
    // clock.
    const std::chrono::sys_seconds time{std::chrono::seconds{stamp}};
    fs::last_write_time(path, std::chrono::file_clock::from_sys(time));
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::int64_t ModificationStamp(const fs::path& path) {
    const auto system = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    // floor rounds down to whole seconds, so a file time of 5.7 s reads back as 5 and one written
    // by WriteFile reads back exactly.
    return std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count();
}

std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file())
            names.push_back(item.path().lexically_relative(root).generic_string());
    // Sorting gives a listing that does not depend on the order the directory iterator yields
    // files, so two listings compare with ==.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace pbo::test
