/*
 * Builds one demo archive's file list deterministically: sizes are drawn for every payload path,
 * then randomly named extras are added until the target is met. Names are then sorted depth-first,
 * and each file gets contents chosen by its extension and a time stamp. All draws come from one
 * seeded Random, so call order fixes the result.
 */
#include "demo_tree.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "corpus.h"

namespace demo {
namespace {

class Random {
  public:
    // Each call adds a fixed step to the state and scrambles it with xor-shifts and
    // multiplications; equal seeds give equal sequences.
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n-1; n must not be 0.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

  private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 12> kFolders = {"data",    "scripts", "models",   "textures",
                                                       "sound",   "anims",   "config",   "maps",
                                                       "effects", "ui",      "vehicles", "weapons"};
constexpr std::array<std::string_view, 16> kStems = {
    "barrel", "bunker", "crate", "tower", "wall",  "fence",  "radio",   "truck",
    "jeep",   "tent",   "flag",  "lamp",  "rifle", "pistol", "grenade", "camp"};
constexpr std::array<std::string_view, 10> kExtensions = {".sqs", ".cpp", ".hpp", ".sqf", ".paa",
                                                          ".p3d", ".pac", ".wss", ".rtm", ".ogg"};

bool IsText(std::string_view name) {
    for (std::string_view ext : {".sqs", ".cpp", ".hpp", ".sqf", ".txt", ".ext"})
        if (name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext)
            return true;
    return false;
}

bool IsAlreadyPacked(std::string_view name) {
    return name.size() >= 4 && name.substr(name.size() - 4) == ".ogg";
}

// Mostly small files and a few large ones, as in a real add-on.
std::size_t DrawSize(Random& random, std::size_t largest) {
    // Sixty of 100 rolls give 200 to 16,583 bytes, thirty give 16 KiB to just under 256 KiB, ten
    // give 256 KiB to just under 3 MiB; the result is then clamped to 1..largest.
    const std::size_t roll = random.below(100);
    std::size_t size = roll < 60   ? 200 + random.below(16 * 1024)
                       : roll < 90 ? 16 * 1024 + random.below(240 * 1024)
                                   : 256 * 1024 + random.below(2816 * 1024);
    return std::max<std::size_t>(1, std::min(size, largest));
}

// Script and configuration names get text and .ogg names random bytes; other names get mixed
// content for every third seed, binary-like otherwise.
Bytes MakeContents(std::string_view name, std::size_t size, std::uint32_t seed) {
    if (IsText(name))
        return support::corpus::Text(size, seed);
    if (IsAlreadyPacked(name))
        return support::corpus::Random(size, seed);
    return seed % 3 == 0 ? support::corpus::Mixed(size, seed)
                         : support::corpus::BinaryLike(size, seed);
}

std::string ExtraName(Random& random, int index) {
    std::string name;
    const std::size_t depth = random.below(4);  // 0 to 3 folder levels
    for (std::size_t level = 0; level < depth; ++level) {
        name += kFolders[random.below(kFolders.size())];
        if (level > 0)
            name += std::to_string(random.below(3));
        name += '\\';
    }
    name += kStems[random.below(kStems.size())];
    name += '_' + std::to_string(index);
    name += kExtensions[random.below(kExtensions.size())];
    return name;
}

// Depth-first: a folder's own files first, then each subfolder in name order.
bool DepthFirstLess(const std::string& a, const std::string& b) {
    const std::size_t aSlash = a.rfind('\\');
    const std::size_t bSlash = b.rfind('\\');
    // Folder parts keep their trailing backslash and root files have an empty one, so root files
    // come first and a\x.sqs precedes a\b\y.sqs.
    const std::string_view aFolder(a.data(), aSlash == std::string::npos ? 0 : aSlash + 1);
    const std::string_view bFolder(b.data(), bSlash == std::string::npos ? 0 : bSlash + 1);
    if (aFolder == bFolder)
        return a < b;
    if (bFolder.starts_with(aFolder))
        return true;  // a's file sits above b's subfolder
    if (aFolder.starts_with(bFolder))
        return false;
    return aFolder < bFolder;
}

}  // namespace

std::vector<ArchiveFile> MakeArchiveTree(std::span<const std::string> payloadPaths,
                                         std::size_t targetBytes, std::uint32_t seed) {
    Random random(seed);
    // Extra files may take up to an eighth of the target, at least 256 bytes; payload files are
    // further capped at 64 KiB.
    const std::size_t largest = std::max<std::size_t>(256, targetBytes / 8);
    std::map<std::string, std::size_t> sizes;
    std::size_t total = 0;
    for (const std::string& path : payloadPaths) {
        const std::size_t size = DrawSize(random, std::min<std::size_t>(largest, 64 * 1024));
        sizes[path] = size;
        total += size;
    }
    // Each extra is cut to what remains, so the total ends exactly at the target unless payloads
    // already reach it; a clash skips that index.
    for (int index = 0; total < targetBytes; ++index) {
        std::string name = ExtraName(random, index);
        if (sizes.contains(name))
            continue;
        const std::size_t size = std::min(DrawSize(random, largest), targetBytes - total);
        sizes[name] = size;
        total += size;
    }

    std::vector<std::string> names;
    for (const auto& [name, size] : sizes)
        names.push_back(name);
    std::sort(names.begin(), names.end(), DepthFirstLess);

    std::vector<ArchiveFile> files;
    files.reserve(names.size());
    // Each file's seed counts up from seed*7919 + 1 and drives both its contents and its time
    // stamp.
    std::uint32_t fileSeed = seed * 7919u;
    for (const std::string& name : names) {
        ArchiveFile file;
        file.name = name;
        file.contents = MakeContents(name, sizes[name], ++fileSeed);
        // A realistic spread of dates; even seconds survive the two-second
        // resolution of unpacked file times.
        file.timeStamp = static_cast<std::int32_t>(1120737600 + 2 * (fileSeed % 5000000));
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace demo
