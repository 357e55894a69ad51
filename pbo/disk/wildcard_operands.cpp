#include "disk/wildcard_operands.h"

#ifdef _WIN32
#include <algorithm>
#include <filesystem>
#include <string_view>

#include "disk/folder_listing.h"
#include "disk/name_pattern.h"
#include "disk/native_names.h"
#include "disk/system_path.h"
#endif

namespace pbo {

#ifdef _WIN32

namespace {

// The start of `operand` that is never a pattern: "\\?\" and "\\.\" (whose "?"
// is the system's), and a drive's "C:".
std::size_t LiteralStart(std::string_view operand) {
    if (operand.starts_with("\\\\?\\") || operand.starts_with("\\\\.\\") ||
        operand.starts_with("//?/") || operand.starts_with("//./"))
        return 4;
    if (operand.size() >= 2 && operand[1] == ':')
        return 2;
    return 0;
}

}  // namespace

OperandFiles FilesOfOperand(const std::string& operand, MatchKind kind) {
    const std::size_t start = LiteralStart(operand);
    if (!HasWildcards(std::string_view(operand).substr(start)))
        return {{operand}, false};
    // Each text so far ends in the separator the user wrote, or is a drive or empty.
    std::vector<std::string> texts{operand.substr(0, start)};
    // Whether the texts were listed by the system since the last part added.
    bool listed = false;
    for (std::size_t pos = start; pos < operand.size() && !texts.empty();) {
        const std::size_t end = std::min(operand.find_first_of("/\\", pos), operand.size());
        const std::string part = operand.substr(pos, end - pos);
        const std::string separator = end < operand.size() ? operand.substr(end, 1) : "";
        const bool last = operand.find_first_not_of("/\\", end) == std::string::npos;
        pos = end + separator.size();
        if (!HasWildcards(part)) {
            for (auto& text : texts)
                text += part + separator;
            listed = listed && part.empty();
            continue;
        }
        const std::string pattern = CaseFoldedName(part);
        std::vector<std::string> matched;
        for (const auto& text : texts) {
            std::vector<FolderItem> items;
            std::error_code ec;
            ListFolder(PathFromUtf8(text.empty() ? "." : text), items, ec);
            for (const auto& item : items) {
                const std::string name = Utf8FromPath(item.name);
                // Only a folder has more of the path after it.
                const bool wanted = !last || !separator.empty()
                                        ? item.isFolder
                                        : kind == MatchKind::FilesAndFolders || !item.isFolder;
                if (wanted && MatchesPattern(pattern, CaseFoldedName(name), false))
                    matched.push_back(text + name + separator);
            }
        }
        texts = std::move(matched);
        listed = true;
    }
    // A name after the last wildcard ("mods\*\x.pbo") is there in some folders only.
    if (!listed)
        std::erase_if(texts, [&](const std::string& text) {
            std::error_code ec;
            const auto status = std::filesystem::status(SystemPath(PathFromUtf8(text)), ec);
            return !std::filesystem::exists(status) ||
                   (kind == MatchKind::Files && std::filesystem::is_directory(status));
        });
    std::sort(texts.begin(), texts.end());
    return {std::move(texts), true};
}

#else

OperandFiles FilesOfOperand(const std::string& operand, MatchKind) {
    return {{operand}, false};
}

#endif

}  // namespace pbo
