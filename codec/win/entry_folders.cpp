/*
 * Keeps open handles to the extraction folder and to each folder made under it, keyed by relative
 * path. make walks a path name by name and creates each folder through its parent's held handle,
 * so a deeper folder is reached only through folders already held.
 */
#include "entry_folders.h"

namespace kvr {

EntryFolders::EntryFolders(const std::string& root) {
    win32::HeldFolder folder = win32::HeldFolder::Open(root);
    // Without the root held, every make returns false.
    if (folder.valid())
        held_.emplace("", std::move(folder));
}

std::string EntryFolders::Key(std::string_view relative) {
    while (!relative.empty() && relative.back() == '\\')
        relative.remove_suffix(1);
    return std::string(relative);
}

bool EntryFolders::make(std::string_view relative) {
    const std::string key = Key(relative);
    if (held_.find(key) != held_.end())
        return true;
    auto parent = held_.find("");
    if (parent == held_.end())
        return false;
    // For "a\b" the loop holds "a" inside the root, then "a\b" inside "a". An empty key skips the
    // loop. Folders made before a failure stay held.
    for (std::size_t start = 0; start < key.size();) {
        std::size_t end = key.find('\\', start);
        if (end == std::string::npos)
            end = key.size();
        const std::string prefix = key.substr(0, end);
        auto found = held_.find(prefix);
        if (found == held_.end()) {
            win32::HeldFolder folder =
                win32::HeldFolder::OpenOrCreate(parent->second, key.substr(start, end - start));
            if (!folder.valid())
                return false;
            found = held_.emplace(prefix, std::move(folder)).first;
        }
        parent = found;
        start = end + 1;
    }
    return true;
}

bool EntryFolders::holds(std::string_view relative) const {
    return held_.find(Key(relative)) != held_.end();
}

}  // namespace kvr
