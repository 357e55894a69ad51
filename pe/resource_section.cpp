#include "pe/resource_section.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pe/le_bytes.h"
#include "pe/pe_format.h"

namespace pe {
namespace {

// A section of no virtual size takes the size of its raw data in memory.
std::uint32_t MemorySize(const Section& section) {
    return section.virtualSize != 0 ? section.virtualSize : section.sizeOfRawData;
}

// Where the file's contents end: the certificate table, when there is one at the end,
// is not part of them.
std::optional<std::size_t> ContentEnd(const ImageHeaders& headers, std::string& error) {
    const DataDirectory certificate = headers.directory(kCertificateDirectory);
    if (certificate.size == 0)
        return headers.image.size();
    if (!Fits(headers.image, certificate.address, certificate.size) ||
        headers.image.size() - certificate.address - certificate.size >= 8) {
        error = "damaged program: its certificate table is not at the end of the file";
        return std::nullopt;
    }
    return certificate.address;
}

// The dedicated resource section: the one the resource directory starts. Null when
// the tree shares a section with something else, or the image has none.
const Section* ResourceSection(const ImageHeaders& headers) {
    const std::uint32_t rva = headers.directory(kResourceDirectory).address;
    const Section* section = rva != 0 ? headers.sectionAt(rva) : nullptr;
    return section != nullptr && section->virtualAddress == rva && section->sizeOfRawData != 0
               ? section
               : nullptr;
}

// The RVA where the next section above `section` starts (the room it can grow into).
std::uint64_t NextSectionStart(const ImageHeaders& headers, const Section& section) {
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    for (const Section& other : headers.sections)
        if (other.virtualAddress > section.virtualAddress)
            next = std::min<std::uint64_t>(next, other.virtualAddress);
    return next;
}

}  // namespace

std::optional<Bytes> WithResources(std::span<const std::uint8_t> image,
                                   const std::vector<Resource>& resources, std::string& error) {
    const auto headers = ReadImageHeaders(image, error);
    if (!headers)
        return std::nullopt;
    if (headers->numberOfRvaAndSizes <= kResourceDirectory || headers->sections.empty()) {
        error = "damaged program: it has no resource directory";
        return std::nullopt;
    }
    const auto contentEnd = ContentEnd(*headers, error);
    if (!contentEnd)
        return std::nullopt;
    // Every field written lies in the headers, which the rewrite keeps as they are.
    const std::size_t tableEnd =
        headers->sectionTableOffset + headers->sections.size() * kSectionHeaderSize;
    if (tableEnd > headers->sizeOfHeaders || headers->sizeOfHeaders > *contentEnd) {
        error = "damaged program: its headers are larger than SizeOfHeaders says";
        return std::nullopt;
    }
    const std::uint32_t fileAlignment = headers->fileAlignment;

    // The old section's raw data is cut out of the file; the new tree takes its place
    // when it fits the old section's room in memory, else it goes into a new last
    // section and the old one keeps its addresses without data.
    const Section* old = ResourceSection(*headers);
    if (old != nullptr && old->sizeOfRawData % fileAlignment != 0) {
        error = "damaged program: its resource section is not file-aligned";
        return std::nullopt;
    }
    if (old != nullptr && old->pointerToRawData < headers->sizeOfHeaders) {
        error = "damaged program: its resource section overlaps its headers";
        return std::nullopt;
    }
    const std::size_t cutStart = old ? old->pointerToRawData : *contentEnd;
    const std::size_t cutEnd = old ? cutStart + old->sizeOfRawData : *contentEnd;
    if (cutEnd > *contentEnd) {
        error = "damaged program: its resource section overlaps its certificate table";
        return std::nullopt;
    }

    std::uint32_t memoryEnd = 0;
    for (const Section& section : headers->sections)
        memoryEnd = std::max(memoryEnd, section.virtualAddress + MemorySize(section));
    // Sizes come first: the tree's bytes depend on where it goes.
    const std::size_t treeSize = BuildResourceTree(resources, 0).size();
    // A program's image, its resources and all, stays within 2 GiB.
    constexpr std::size_t kLargestImage = 0x80000000;
    if (treeSize >= kLargestImage - std::min<std::size_t>(memoryEnd, kLargestImage) ||
        treeSize >= kLargestImage - std::min(image.size(), kLargestImage)) {
        error = "the resources would make the program larger than 2 GiB";
        return std::nullopt;
    }
    const bool inPlace = old != nullptr && old->virtualAddress + std::uint64_t{treeSize} <=
                                               NextSectionStart(*headers, *old);
    const std::uint32_t rva =
        inPlace ? old->virtualAddress : AlignUp(memoryEnd, headers->sectionAlignment);
    const Bytes tree = BuildResourceTree(resources, rva);
    const auto rawSize = AlignUp(static_cast<std::uint32_t>(tree.size()), fileAlignment);

    Bytes out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cutStart));
    if (inPlace) {
        out.insert(out.end(), tree.begin(), tree.end());
        out.resize(cutStart + rawSize, 0);
    }
    out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(cutEnd),
               image.begin() + static_cast<std::ptrdiff_t>(*contentEnd));
    const std::int64_t shift =
        static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(*contentEnd);
    const auto moved = [&](std::uint32_t fileOffset) {
        return fileOffset >= cutEnd && fileOffset != 0
                   ? static_cast<std::uint32_t>(fileOffset + shift)
                   : fileOffset;
    };

    // Everything after the cut moves by `shift` in the file (never in memory): the
    // sections' data, the COFF symbol table, the debug directory's data.
    for (const Section& section : headers->sections)
        if (section.sizeOfRawData != 0 && &section != old)
            StoreU32(out, section.headerOffset + kSectionPointerToRawData,
                     moved(section.pointerToRawData));
    const std::size_t symbols = headers->coffOffset + kCoffPointerToSymbolTable;
    StoreU32(out, symbols, moved(headers->pointerToSymbolTable));
    const DataDirectory debug = headers->directory(kDebugDirectory);
    if (const auto at = headers->fileOffsetOf(debug.address, debug.size)) {
        for (std::size_t entry = 0; entry + kDebugEntrySize <= debug.size;
             entry += kDebugEntrySize) {
            const std::size_t field = *at + entry + kDebugPointerToRawData;
            if (field >= cutStart && field < cutEnd)
                continue;  // in the data that is cut out
            StoreU32(out, moved(static_cast<std::uint32_t>(field)), moved(LoadU32(image, field)));
        }
    }

    std::size_t row = old ? old->headerOffset : 0;
    std::uint32_t oldRaw = 0;
    if (old != nullptr && (old->characteristics & kSectionInitializedData))
        oldRaw = old->sizeOfRawData;
    if (!inPlace) {
        if (old != nullptr) {
            StoreU32(out, row + kSectionSizeOfRawData, 0);
            StoreU32(out, row + kSectionPointerToRawData, 0);
        }
        row = headers->sectionTableOffset + headers->sections.size() * kSectionHeaderSize;
        std::size_t firstRaw = headers->sizeOfHeaders;
        for (const Section& section : headers->sections)
            if (section.sizeOfRawData != 0)
                firstRaw = std::min<std::size_t>(firstRaw, section.pointerToRawData);
        if (row + kSectionHeaderSize > firstRaw || headers->sections.size() >= 0xFFFF) {
            error = "the program has no room for another section";
            return std::nullopt;
        }
        std::memcpy(out.data() + row, ".rsrc\0\0\0", 8);
        StoreU32(out, row + kSectionCharacteristics, kSectionInitializedData | kSectionMemRead);
        StoreU16(out, headers->coffOffset + kCoffNumberOfSections,
                 static_cast<std::uint16_t>(headers->sections.size() + 1));
        const std::size_t fileOffset =
            AlignUp(static_cast<std::uint32_t>(out.size()), fileAlignment);
        out.resize(fileOffset, 0);
        StoreU32(out, row + kSectionPointerToRawData, static_cast<std::uint32_t>(fileOffset));
        out.insert(out.end(), tree.begin(), tree.end());
        out.resize(fileOffset + rawSize, 0);
    }
    const auto treeSize32 = static_cast<std::uint32_t>(tree.size());
    StoreU32(out, row + kSectionVirtualSize, treeSize32);
    StoreU32(out, row + kSectionVirtualAddress, rva);
    StoreU32(out, row + kSectionSizeOfRawData, rawSize);

    const std::size_t optional = headers->optionalOffset;
    const std::size_t directories = headers->dataDirectoriesOffset;
    StoreU32(out, directories + kResourceDirectory * kDataDirectorySize, rva);
    StoreU32(out, directories + kResourceDirectory * kDataDirectorySize + 4, treeSize32);
    if (headers->numberOfRvaAndSizes > kCertificateDirectory) {
        StoreU32(out, directories + kCertificateDirectory * kDataDirectorySize, 0);
        StoreU32(out, directories + kCertificateDirectory * kDataDirectorySize + 4, 0);
    }
    const std::uint32_t initialized = LoadU32(image, optional + kOptSizeOfInitializedData);
    StoreU32(out, optional + kOptSizeOfInitializedData, initialized - oldRaw + rawSize);
    std::uint32_t imageEnd = std::max(memoryEnd, rva + treeSize32);
    if (inPlace && NextSectionStart(*headers, *old) == std::numeric_limits<std::uint64_t>::max())
        imageEnd = rva + treeSize32;  // the last section, grown or shrunk
    StoreU32(out, optional + kOptSizeOfImage, AlignUp(imageEnd, headers->sectionAlignment));
    StoreU32(out, optional + kOptCheckSum, ImageChecksum(out, optional + kOptCheckSum));
    return out;
}

}  // namespace pe
