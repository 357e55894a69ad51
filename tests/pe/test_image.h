#pragma once

// Minimal PE images made field by field, for the resource section's tests: an MS-DOS
// header, the signature, the COFF and optional headers, a section table and the
// sections' raw data, nothing the tests do not look at.

#include <cstdint>
#include <string>
#include <vector>

namespace pe::test {

using Bytes = std::vector<std::uint8_t>;

struct TestSection {
    std::string name;
    Bytes data;
    std::uint32_t virtualSize = 0;  // 0: the data's size
};

struct TestImage {
    bool is64 = false;
    std::vector<TestSection> sections;  // placed one after the other from RVA 0x1000
    int resourceSection = -1;           // index of the section the resource directory names
    std::uint32_t resourceSize = 0;     // the directory's size (0: the section's)
    Bytes certificate;                  // appended at the end and named by its directory
    Bytes trailer;                      // bytes after the last section: a COFF symbol table
    std::uint32_t sizeOfHeaders = 0x200;
};

inline constexpr std::uint32_t kFileAlignment = 0x200;
inline constexpr std::uint32_t kSectionAlignment = 0x1000;
// The RVA the test's section `index` gets.
inline std::uint32_t SectionRva(std::size_t index) {
    return kSectionAlignment * static_cast<std::uint32_t>(index + 1);
}

Bytes Build(const TestImage& image);

// Offsets of the fields the tests read back, for a PE32 (false) or PE32+ (true) image.
std::size_t OptionalHeaderOffset();
std::size_t DataDirectoryOffset(bool is64, std::uint32_t index);
std::size_t SectionTableOffset(bool is64);

std::uint16_t U16At(const Bytes& image, std::size_t at);
std::uint32_t U32At(const Bytes& image, std::size_t at);

}  // namespace pe::test
