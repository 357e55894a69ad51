/*
 * Parses a tab-separated manifest into rows of archive base and inner path, and picks out one
 * base's inner paths; PayloadPathsOf only scans what ReadManifest filled.
 */
#include "manifest_reader.h"

#include <fstream>

namespace demo {

bool ReadManifest(const std::string& path, std::vector<ManifestRow>& rows) {
    // Emptied first, so on a false return rows holds only the rows before the failing line.
    rows.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return false;
        rows.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    // An empty file, or one of only blank and comment lines, gives false.
    return !rows.empty();
}

std::vector<std::string> PayloadPathsOf(const std::vector<ManifestRow>& rows,
                                        const std::string& base) {
    std::vector<std::string> paths;
    for (const ManifestRow& row : rows)
        if (row.base == base)
            paths.push_back(row.innerPath);
    return paths;
}

}  // namespace demo
