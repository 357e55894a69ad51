#include <algorithm>
#include <cstdio>
#include <iostream>

#include "archive/archive_checks.h"
#include "archive/opened_archive.h"
#include "commands/commands.h"
#include "core/archive_format.h"
#include "core/entry_data.h"
#include "disk/native_names.h"
#include "terminal/exit_code.h"
#include "terminal/report.h"

namespace pbo {

namespace {

void PrintProductBlock(std::span<const std::uint8_t> block) {
    std::string text;
    for (const auto byte : block)
        text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    std::cout << "product block:  " << block.size() << " bytes";
    if (block.size() < core::kProductBlockSize)
        std::cout << " of " << core::kProductBlockSize << " (the file ends inside it)";
    std::cout << "\n  text: " << text << '\n';
    for (std::size_t row = 0; row < block.size(); row += 16) {
        std::cout << "  " << (row == 0 ? "hex:  " : "      ");
        for (std::size_t i = row; i < std::min(row + 16, block.size()); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", block[i]);
            std::cout << hex << (i + 1 < std::min(row + 16, block.size()) ? " " : "");
        }
        std::cout << '\n';
    }
}

int InfoOne(const std::string& archive) {
    const auto path = PathFromUtf8(archive);
    OpenedArchive opened;
    if (const int code = opened.open(path, ShortHeader::Accept); code != kExitOk)
        return code;
    const std::span<const std::uint8_t> image = opened.image();
    std::cout << "archive:        " << archive << " (" << image.size() << " bytes)\n";
    const bool hasBlock = core::HasProductBlock(image);
    // The mark can stand in a file too short for the whole block: only what is
    // there is shown, and the header that should follow it is missing.
    if (hasBlock)
        PrintProductBlock(image.first(std::min(image.size(), core::kProductBlockSize)));
    else
        std::cout << "product block:  none\n";
    const core::Header& header = opened.header();
    if (opened.headerStatus() == core::HeaderStatus::Truncated) {
        ReportError(path, DescribeTruncatedHeader(header));
        return kExitDamaged;
    }
    const std::vector<std::string> problems = DataSizeProblems(header, image.size());
    std::size_t compressed = 0;
    std::uint64_t contents = 0, data = 0;
    for (const auto& e : header.entries) {
        compressed += e.compressed() ? 1 : 0;
        contents += core::FileSizeOf(e);
        data += e.dataSize > 0 ? static_cast<std::uint64_t>(e.dataSize) : 0;
    }
    const std::size_t headerStart = hasBlock ? core::kProductBlockSize : 0;
    std::cout << "entries:        " << header.entries.size() << " (" << compressed
              << " compressed, " << header.entries.size() - compressed << " stored)\n"
              << "header:         " << header.dataStart - headerStart << " bytes, from offset "
              << headerStart << '\n'
              << "data area:      " << image.size() - header.dataStart << " bytes, from offset "
              << header.dataStart << " (data sizes add up to " << data << ")\n"
              << "contents:       " << contents << " bytes\n";
    for (const auto& problem : problems)
        ReportError(path, problem);
    return problems.empty() ? kExitOk : kExitDamaged;
}

}  // namespace

int InfoArchives(const std::vector<std::string>& archives, const Options&) {
    int worst = kExitOk;
    for (std::size_t i = 0; i < archives.size(); ++i) {
        if (i > 0)
            std::cout << '\n';
        worst = std::max(worst, InfoOne(archives[i]));
    }
    return worst;
}

}  // namespace pbo
