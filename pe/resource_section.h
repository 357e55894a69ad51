#pragma once

// A PE image with its resources replaced: the new tree written as the image's
// resource section, every header field that depends on it fixed up. Portable code
// over bytes, so that every system makes the same image from the same input.
//
// Where the tree goes: the old resource section's data is cut out of the file, and
// whatever followed it (later sections' data, the COFF symbol table, debug data)
// moves up or down in the file, never in memory. When the new tree fits the old
// section's room in memory (up to the next section, or without limit when it is the
// last), it is written in its place; otherwise it goes into a new last section
// ".rsrc", and the old section keeps its addresses with no data (zeros in memory).
// The new section needs room for one more row in the section table.
//
// Fixed up: the section's sizes (or the new row and the section count), the file
// offsets that moved, the resource directory, SizeOfImage, SizeOfInitializedData
// and the checksum. An Authenticode
// signature (the certificate table) cannot survive a change of the image: it is
// removed, bytes and directory entry, and the image is then unsigned.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pe/resource_tree.h"

namespace pe {

// The image `image` with `resources` as its whole resource tree. On failure (an image
// this cannot read, no room for a new section) returns nothing and says why in `error`.
std::optional<Bytes> WithResources(std::span<const std::uint8_t> image,
                                   const std::vector<Resource>& resources, std::string& error);

}  // namespace pe
