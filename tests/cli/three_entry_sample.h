#pragma once

#include <cstddef>
#include <vector>

#include "core/archive_writer.h"
#include "corpus.h"
#include "tool_runner.h"
#include "tree_files.h"

namespace pbo::test {

// A small archive to damage: a.txt, b\c.bin and d.txt, compressed unless `stored`,
// with the size of its header.
struct Sample {
    Bytes image;
    std::size_t headerSize;
};

inline Sample MakeSample(bool stored) {
    static const Bytes a = support::corpus::Text(2000, 3), c = support::corpus::BinaryLike(1500, 4),
                       d = support::corpus::FromString("abc");
    const std::vector<core::PackItem> items = {
        {"a.txt", a, 1}, {"b\\c.bin", c, 2}, {"d.txt", d, 3}};
    const std::size_t header = 6 + 20 + 8 + 20 + 6 + 20 + 21;
    return {
        core::BuildArchive(items, stored ? core::PackMethod::Stored : core::PackMethod::Compressed),
        header};
}

}  // namespace pbo::test
