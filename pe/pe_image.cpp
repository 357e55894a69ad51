/*
 * Parses the DOS stub, the COFF and optional headers and the section table of a PE image into
 * ImageHeaders, checking each size against the byte span before reading fields inside it, and maps
 * RVAs to file offsets through the sections. ReadImageHeaders must succeed before directory,
 * sectionAt or fileOffsetOf is used, since those read through the span and offsets it stores.
 * ImageChecksum computes the optional header's checksum, with the checksum field itself read as
 * zero.
 */
#include "pe/pe_image.h"

#include "pe/le_bytes.h"
#include "pe/pe_format.h"

namespace pe {
namespace {

bool IsPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::optional<ImageHeaders> Fail(std::string& error, const char* why) {
    error = why;
    return std::nullopt;
}

}  // namespace

DataDirectory ImageHeaders::directory(std::uint32_t index) const {
    // Indexes past the declared count give an empty directory; ReadImageHeaders has already
    // checked that every declared directory lies inside the optional header.
    if (index >= numberOfRvaAndSizes)
        return {};
    const std::size_t at = dataDirectoriesOffset + index * kDataDirectorySize;
    return {LoadU32(image, at), LoadU32(image, at + 4)};
}

const Section* ImageHeaders::sectionAt(std::uint32_t rva) const {
    for (const Section& section : sections) {
        // A section whose virtual size is zero is taken to cover its raw size instead.
        const std::uint32_t span =
            section.virtualSize != 0 ? section.virtualSize : section.sizeOfRawData;
        // The subtraction comes after the >= test, so it cannot wrap; the first section in table
        // order that covers the RVA wins.
        if (rva >= section.virtualAddress && rva - section.virtualAddress < span)
            return &section;
    }
    return nullptr;
}

std::optional<std::size_t> ImageHeaders::fileOffsetOf(std::uint32_t rva, std::uint32_t size) const {
    const Section* section = sectionAt(rva);
    if (section == nullptr)
        return std::nullopt;
    const std::uint32_t inSection = rva - section->virtualAddress;
    // The range must lie inside the section's raw data, since bytes beyond it have no place in the
    // file: with a raw size of 0x200, an offset of 0x1F0 and a size of 0x20, it is refused.
    if (inSection > section->sizeOfRawData || size > section->sizeOfRawData - inSection)
        return std::nullopt;
    return std::size_t{section->pointerToRawData} + inSection;
}

std::optional<ImageHeaders> ReadImageHeaders(std::span<const std::uint8_t> image,
                                             std::string& error) {
    ImageHeaders headers;
    headers.image = image;
    // The extra 4 covers the 32-bit field at 0x3C.
    if (!Fits(image, 0, kDosNewHeaderOffset + 4) || LoadU16(image, 0) != kDosMagic)
        return Fail(error, "not a Windows program (no MZ header)");
    const std::size_t signature = LoadU32(image, kDosNewHeaderOffset);
    // Room for the signature and the whole COFF header at once, so the COFF field loads that
    // follow are in bounds.
    if (!Fits(image, signature, 4 + kCoffHeaderSize) || LoadU32(image, signature) != kPeSignature)
        return Fail(error, "not a Windows program (no PE header)");
    headers.coffOffset = signature + 4;
    headers.optionalOffset = headers.coffOffset + kCoffHeaderSize;
    headers.pointerToSymbolTable = LoadU32(image, headers.coffOffset + kCoffPointerToSymbolTable);
    const std::size_t optionalSize = LoadU16(image, headers.coffOffset + kCoffSizeOfOptionalHeader);
    const std::size_t sectionCount = LoadU16(image, headers.coffOffset + kCoffNumberOfSections);
    if (!Fits(image, headers.optionalOffset, optionalSize))
        return Fail(error, "damaged program: the optional header ends outside the file");

    const std::uint16_t magic = LoadU16(image, headers.optionalOffset);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus)
        return Fail(error, "not a Windows program (unknown optional header)");
    headers.is64 = magic == kMagicPe32Plus;
    const std::size_t countField =
        headers.is64 ? kOptNumberOfRvaAndSizesPe32Plus : kOptNumberOfRvaAndSizesPe32;
    // The count field itself must lie inside the declared optional header.
    if (optionalSize < countField + 4)
        return Fail(error, "damaged program: the optional header is too short");
    headers.numberOfRvaAndSizes = LoadU32(image, headers.optionalOffset + countField);
    headers.dataDirectoriesOffset = headers.optionalOffset + countField + 4;
    // Dividing the room left after the count avoids overflow in count times 8: 96 bytes of room
    // allows at most 12 directories.
    if (headers.numberOfRvaAndSizes > (optionalSize - countField - 4) / kDataDirectorySize)
        return Fail(error, "damaged program: more data directories than its optional header holds");
    headers.sectionAlignment = LoadU32(image, headers.optionalOffset + kOptSectionAlignment);
    headers.fileAlignment = LoadU32(image, headers.optionalOffset + kOptFileAlignment);
    headers.sizeOfHeaders = LoadU32(image, headers.optionalOffset + kOptSizeOfHeaders);
    if (!IsPowerOfTwo(headers.sectionAlignment) || !IsPowerOfTwo(headers.fileAlignment))
        return Fail(error, "damaged program: its alignments are not powers of two");

    headers.sectionTableOffset = headers.optionalOffset + optionalSize;
    if (!Fits(image, headers.sectionTableOffset, sectionCount * kSectionHeaderSize))
        return Fail(error, "damaged program: the section table ends outside the file");
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = headers.sectionTableOffset + i * kSectionHeaderSize;
        Section section;
        // A name takes up to 8 bytes and ends at a NUL only when it is shorter.
        for (std::size_t c = 0; c < 8 && image[at + c] != 0; ++c)
            section.name.push_back(static_cast<char>(image[at + c]));
        section.virtualSize = LoadU32(image, at + kSectionVirtualSize);
        section.virtualAddress = LoadU32(image, at + kSectionVirtualAddress);
        section.sizeOfRawData = LoadU32(image, at + kSectionSizeOfRawData);
        section.pointerToRawData = LoadU32(image, at + kSectionPointerToRawData);
        section.characteristics = LoadU32(image, at + kSectionCharacteristics);
        section.headerOffset = at;
        // Sections with no raw data are not checked, because their data pointer need not point
        // anywhere.
        if (section.sizeOfRawData != 0 &&
            !Fits(image, section.pointerToRawData, section.sizeOfRawData))
            return Fail(error, "damaged program: a section's data lies outside the file");
        headers.sections.push_back(section);
    }
    return headers;
}

std::uint32_t ImageChecksum(std::span<const std::uint8_t> image, std::size_t checksumOffset) {
    const auto byteAt = [&](std::size_t at) -> std::uint32_t {
        // Bytes of the checksum field read as zero, so the sum is the same before and after the
        // field is written.
        const bool inField = at >= checksumOffset && at - checksumOffset < 4;
        return at < image.size() && !inField ? image[at] : 0;
    };
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < image.size(); at += 2) {
        // Little-endian 16-bit words; an odd final byte pairs with a zero, because byteAt returns
        // zero past the end.
        sum += byteAt(at) | byteAt(at + 1) << 8;
        // The carry is folded back in after each add, which keeps sum within about 17 bits.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    // The file length is added to the folded 16-bit sum.
    return static_cast<std::uint32_t>(sum + image.size());
}

}  // namespace pe
