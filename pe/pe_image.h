#pragma once

// The headers of a PE image (an .exe or .dll file, 32- or 64-bit) as far as the
// resource section needs them: the fields its placement depends on, the section
// table, and the resource and certificate directories. Reads a file image in memory;
// knows nothing of files, of windows.h or of what the resources hold.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pe {

struct Section {
    std::string name;  // up to 8 bytes, as stored
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t sizeOfRawData = 0;
    std::uint32_t pointerToRawData = 0;
    std::uint32_t characteristics = 0;
    std::size_t headerOffset = 0;  // file offset of this row of the section table
};

struct DataDirectory {
    std::uint32_t address = 0;  // an RVA; a file offset for the certificate table
    std::uint32_t size = 0;
};

struct ImageHeaders {
    bool is64 = false;
    std::size_t coffOffset = 0;      // the COFF header, after "PE\0\0"
    std::size_t optionalOffset = 0;  // the optional header
    std::size_t dataDirectoriesOffset = 0;
    std::uint32_t numberOfRvaAndSizes = 0;
    std::size_t sectionTableOffset = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t pointerToSymbolTable = 0;
    std::vector<Section> sections;

    // The directory of that index, or an empty one when the image has no slot for it.
    DataDirectory directory(std::uint32_t index) const;
    // The section whose memory holds `rva`, if any.
    const Section* sectionAt(std::uint32_t rva) const;
    // The file offset of `size` bytes at `rva`, when they all lie in one section's
    // raw data.
    std::optional<std::size_t> fileOffsetOf(std::uint32_t rva, std::uint32_t size) const;

    std::span<const std::uint8_t> image;
};

// Reads the headers of `image`, checking every offset and count against the image
// before it is used: a table or field that does not fit, alignments that are not
// powers of two, sections whose raw data lies outside the file. On failure returns
// nothing and says why in `error`.
std::optional<ImageHeaders> ReadImageHeaders(std::span<const std::uint8_t> image,
                                             std::string& error);

// The image checksum the loader of drivers and system files checks: the file's 16-bit
// little-endian words summed with end-around carry, the checksum field itself taken as
// zero, plus the file's length.
std::uint32_t ImageChecksum(std::span<const std::uint8_t> image, std::size_t checksumOffset);

inline std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

}  // namespace pe
