/*
 * Builds small PE images byte by byte for tests and gives the offsets needed to read their fields
 * back. Build lays out the MS-DOS stub, the signature at 0x40, the COFF and optional headers, one
 * 40-byte section-table row per section, and each section's data padded to kFileAlignment. It then
 * appends an optional trailer and an optional certificate, recording each in the headers. The
 * offset helpers share the layout that Build writes, so tests can check Build's output with U16At
 * and U32At.
 */
#include "test_image.h"

#include <algorithm>

namespace pe::test {
namespace {

// The MS-DOS header's field at 0x3C points here, where "PE" and two zero bytes start.
constexpr std::size_t kSignatureOffset = 0x40;
constexpr std::uint32_t kDirectoryCount = 16;

// Writes little-endian without bounds checks, so `at + 1` must lie inside `out`; Build relies on
// sizeOfHeaders leaving room for every header field and table row.
void Put16(Bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(Bytes& out, std::size_t at, std::uint32_t value) {
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}
// Rounds up to a multiple of `alignment`: AlignTo(0x201, 0x200) is 0x400, AlignTo(0, 0x200) is 0.
std::uint32_t AlignTo(std::size_t value, std::uint32_t alignment) {
    return static_cast<std::uint32_t>((value + alignment - 1) / alignment * alignment);
}

}  // namespace

// 0x40 plus 4 signature bytes plus the 20-byte COFF header gives 0x58.
std::size_t OptionalHeaderOffset() {
    return kSignatureOffset + 4 + 20;
}
// The data directories follow 96 bytes of PE32 fields or 112 of PE32+, 8 bytes per entry; PE32
// entry 2 is at 0x58 + 96 + 16 = 200.
std::size_t DataDirectoryOffset(bool is64, std::uint32_t index) {
    return OptionalHeaderOffset() + (is64 ? 112 : 96) + 8 * index;
}
// The section table begins just past the 16th directory entry: 312 for PE32, 328 for PE32+.
std::size_t SectionTableOffset(bool is64) {
    return DataDirectoryOffset(is64, kDirectoryCount);
}

// Uses at(), so reading past the image throws std::out_of_range instead of reading stray memory.
std::uint16_t U16At(const Bytes& image, std::size_t at) {
    return static_cast<std::uint16_t>(image.at(at) | image.at(at + 1) << 8);
}
std::uint32_t U32At(const Bytes& image, std::size_t at) {
    return U16At(image, at) | std::uint32_t{U16At(image, at + 2)} << 16;
}

Bytes Build(const TestImage& layout) {
    Bytes out(layout.sizeOfHeaders, 0);
    out[0] = 'M';
    out[1] = 'Z';
    Put32(out, 0x3C, kSignatureOffset);
    out[kSignatureOffset] = 'P';
    out[kSignatureOffset + 1] = 'E';
    const std::size_t coff = kSignatureOffset + 4;
    Put16(out, coff, layout.is64 ? 0x8664 : 0x14C);
    Put16(out, coff + 2, static_cast<std::uint32_t>(layout.sections.size()));
    // SizeOfOptionalHeader is the span up to the section table: 224 for PE32, 240 for PE32+.
    Put16(out, coff + 16,
          static_cast<std::uint32_t>(SectionTableOffset(layout.is64) - OptionalHeaderOffset()));
    Put16(out, coff + 18, 0x0102);
    const std::size_t opt = OptionalHeaderOffset();
    Put16(out, opt, layout.is64 ? 0x20B : 0x10B);
    Put32(out, opt + 32, kSectionAlignment);
    Put32(out, opt + 36, kFileAlignment);
    Put32(out, opt + 60, layout.sizeOfHeaders);
    // NumberOfRvaAndSizes sits just before the directories, so its offset matches the 96/112 split
    // above.
    Put32(out, opt + (layout.is64 ? 108 : 92), kDirectoryCount);

    std::uint32_t initialized = 0;
    // With no sections, SizeOfImage stays at one alignment unit covering the headers.
    std::uint32_t imageEnd = kSectionAlignment;
    for (std::size_t i = 0; i < layout.sections.size(); ++i) {
        const TestSection& section = layout.sections[i];
        const std::size_t row = SectionTableOffset(layout.is64) + 40 * i;
        std::copy_n(section.name.begin(), std::min<std::size_t>(8, section.name.size()),
                    out.begin() + static_cast<std::ptrdiff_t>(row));
        const std::uint32_t virtualSize = section.virtualSize
                                              ? section.virtualSize
                                              : static_cast<std::uint32_t>(section.data.size());
        const std::uint32_t raw = AlignTo(section.data.size(), kFileAlignment);
        Put32(out, row + 8, virtualSize);
        // The RVA depends only on the index, one 0x1000 slot per section.
        Put32(out, row + 12, SectionRva(i));
        Put32(out, row + 16, raw);
        // PointerToRawData is the current end of the image, so section 0 starts at sizeOfHeaders
        // and each later one at the previous section's padded end.
        Put32(out, row + 20, static_cast<std::uint32_t>(out.size()));
        Put32(out, row + 36, 0x40000040);
        initialized += raw;
        // Overwritten each pass, so it ends as the last section's end: 0x300 bytes at RVA 0x1000
        // give 0x2000.
        imageEnd = SectionRva(i) + AlignTo(virtualSize, kSectionAlignment);
        out.insert(out.end(), section.data.begin(), section.data.end());
        out.resize(AlignTo(out.size(), kFileAlignment), 0);
        if (static_cast<int>(i) == layout.resourceSection) {
            // Directory 2 is the resource table; its size falls back to the section's virtual
            // size.
            Put32(out, DataDirectoryOffset(layout.is64, 2), SectionRva(i));
            Put32(out, DataDirectoryOffset(layout.is64, 2) + 4,
                  layout.resourceSize ? layout.resourceSize : virtualSize);
        }
    }
    Put32(out, opt + 8, initialized);
    Put32(out, opt + 56, imageEnd);
    // NumberOfSymbols stays 0; only the pointer names the trailer.
    if (!layout.trailer.empty())  // as a COFF symbol table
        Put32(out, coff + 8, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), layout.trailer.begin(), layout.trailer.end());
    if (!layout.certificate.empty()) {
        // The certificate directory holds a file offset rather than an RVA, so it takes out.size()
        // after the trailer.
        Put32(out, DataDirectoryOffset(layout.is64, 4), static_cast<std::uint32_t>(out.size()));
        Put32(out, DataDirectoryOffset(layout.is64, 4) + 4,
              static_cast<std::uint32_t>(layout.certificate.size()));
        out.insert(out.end(), layout.certificate.begin(), layout.certificate.end());
    }
    return out;
}

}  // namespace pe::test
