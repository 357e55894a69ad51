#pragma once

// The offsets, sizes and flags of the PE/COFF image format this folder reads and
// writes, each named once. Offsets are from the start of the structure they belong to.

#include <cstddef>
#include <cstdint>

namespace pe {

// MS-DOS stub header: "MZ" and, at 0x3C, the file offset of the PE signature.
inline constexpr std::uint16_t kDosMagic = 0x5A4D;  // "MZ"
inline constexpr std::size_t kDosNewHeaderOffset = 0x3C;
inline constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"

// COFF file header, right after the signature.
inline constexpr std::size_t kCoffHeaderSize = 20;
inline constexpr std::size_t kCoffNumberOfSections = 2;
inline constexpr std::size_t kCoffPointerToSymbolTable = 8;
inline constexpr std::size_t kCoffSizeOfOptionalHeader = 16;

// Optional header, right after the COFF header; the same offsets in PE32 and PE32+
// up to the checksum.
inline constexpr std::uint16_t kMagicPe32 = 0x10B;
inline constexpr std::uint16_t kMagicPe32Plus = 0x20B;
inline constexpr std::size_t kOptSizeOfInitializedData = 8;
inline constexpr std::size_t kOptSectionAlignment = 32;
inline constexpr std::size_t kOptFileAlignment = 36;
inline constexpr std::size_t kOptSizeOfImage = 56;
inline constexpr std::size_t kOptSizeOfHeaders = 60;
inline constexpr std::size_t kOptCheckSum = 64;
inline constexpr std::size_t kOptNumberOfRvaAndSizesPe32 = 92;
inline constexpr std::size_t kOptNumberOfRvaAndSizesPe32Plus = 108;

// Data directories: 8 bytes each, (RVA, size); the certificate table alone holds a
// file offset instead of an RVA, since it is never mapped.
inline constexpr std::size_t kDataDirectorySize = 8;
inline constexpr std::uint32_t kResourceDirectory = 2;
inline constexpr std::uint32_t kCertificateDirectory = 4;
inline constexpr std::uint32_t kDebugDirectory = 6;

// Debug directory entries: 28 bytes each, their data placed by file offset too.
inline constexpr std::size_t kDebugEntrySize = 28;
inline constexpr std::size_t kDebugPointerToRawData = 24;

// Section table rows.
inline constexpr std::size_t kSectionHeaderSize = 40;
inline constexpr std::size_t kSectionVirtualSize = 8;
inline constexpr std::size_t kSectionVirtualAddress = 12;
inline constexpr std::size_t kSectionSizeOfRawData = 16;
inline constexpr std::size_t kSectionPointerToRawData = 20;
inline constexpr std::size_t kSectionCharacteristics = 36;
inline constexpr std::uint32_t kSectionInitializedData = 0x00000040;
inline constexpr std::uint32_t kSectionMemRead = 0x40000000;

// Resource tree: directory tables of 16 bytes followed by their 8-byte entries, leaves
// of 16 bytes, names as a 16-bit length and UTF-16 units. Offsets inside the tree are
// from the start of the tree; a leaf's data is addressed by RVA.
inline constexpr std::size_t kResourceTableSize = 16;
inline constexpr std::size_t kResourceTableNamedEntries = 12;
inline constexpr std::size_t kResourceTableIdEntries = 14;
inline constexpr std::size_t kResourceEntrySize = 8;
inline constexpr std::size_t kResourceLeafSize = 16;
inline constexpr std::uint32_t kResourceHighBit = 0x80000000;  // name string / subtable
// Type, name, language: the three levels the system's lookups walk.
inline constexpr int kResourceLevels = 3;
// Each leaf's data starts on this boundary in the trees written here.
inline constexpr std::size_t kResourceDataAlignment = 8;

}  // namespace pe
