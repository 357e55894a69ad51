/*
 * Parses the header before in_ is built, then reads data from dataStart.
 */
#include "core/archive_reader.h"

namespace core {

ArchiveReader::ArchiveReader(std::span<const std::uint8_t> image)
    : status_(ParseHeader(image, header_)), in_(image, header_.dataStart) {}

}  // namespace core
