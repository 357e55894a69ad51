/*
 * Creates a folder unique to this process and instance under the system temporary folder, writes
 * files into it (creating parent folders on the way), and has DeleteFolder remove it on
 * destruction. Two free helpers read a whole file and test whether a path exists.
 */
#include "shell_temp_tree.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "shell_ops.h"

using patcher::DeleteFolder;

TempTree::TempTree() {
    static std::atomic<int> counter{0};
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "app_unit_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(counter++);
    CreateDirectoryA(root_.c_str(), nullptr);
}

TempTree::~TempTree() {
    DeleteFolder(root_);
}

void TempTree::Write(const std::string& relative, const std::string& content) const {
    const std::string path = Path(relative);
    // Starting past the root and its separator means only folders below the root are created, each
    // one before its children.
    for (std::size_t i = root_.size() + 1; i < path.size(); ++i) {
        if (path[i] == '\\') {
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
        }
    }
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
