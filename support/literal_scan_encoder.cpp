/*
 * Reference encoder for a block format. At each position it scans every earlier position of a
 * 4095-byte window for the longest match, and emits a literal when none is found. Tokens go eight
 * to a flag byte, and a 32-bit byte-sum checksum ends the block.
 */
#include "literal_scan_encoder.h"

namespace support::oracle {

namespace {

// Positions before the start read as 0x20, so a match may begin up to 18 bytes before the data.
int VirtualByte(std::span<const std::uint8_t> content, int p) {
    return p < 0 ? 0x20 : content[static_cast<std::size_t>(p)];
}

// Rounds toward negative infinity, which match codes with a negative p need: FloorDiv(-493, 100)
// is -5, giving p = -5 and L = -493 + 500 = 7.
int FloorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}  // namespace

int FindMatch(std::span<const std::uint8_t> content, const std::uint8_t* lookahead, int m,
              int pos) {
    int w = pos - 4095;
    if (w < -18)
        w = -18;
    // Only matches of 3 or more bytes count. The >= test lets a tie replace an earlier find, so
    // among equal lengths the farthest position wins, and a match of the full m stops the scan.
    int bestLength = 3;
    int result = -1;
    for (int p = pos - 1; p >= w; --p) {
        if (VirtualByte(content, p) != lookahead[0])
            continue;
        int L = 1;
        while (L < m && VirtualByte(content, p + L) == lookahead[L])
            ++L;
        if (L >= bestLength) {
            bestLength = L;
            result = p * 100 + L;
            if (L == m)
                return result;
        }
    }
    return result;
}

std::vector<std::uint8_t> EncodeDataBlock(std::span<const std::uint8_t> content) {
    const int n = static_cast<int>(content.size());
    std::vector<std::uint8_t> out;
    int pos = 0;
    while (pos < n) {
        const std::size_t flagPosition = out.size();
        out.push_back(0xFF);
        int flags[8] = {};
        int count = 0;
        while (true) {
            bool literal = true;
            if (n - pos >= 3) {
                const int m = n - pos < 18 ? n - pos : 18;
                const int code = FindMatch(content, content.data() + pos, m, pos);
                if (code != -1) {
                    const int p = FloorDiv(code, 100);
                    const int L = code - 100 * p;
                    const int d = pos - p;
                    // The distance (at most 4095) takes 12 bits and L - 3 takes 4: d = 300 with L
                    // = 5 gives bytes 44 and 18.
                    out.push_back(static_cast<std::uint8_t>(d % 256));
                    out.push_back(static_cast<std::uint8_t>((d / 256) * 16 + (L - 3)));
                    flags[count++] = 0;
                    pos += L;
                    literal = false;
                }
            }
            if (literal) {
                out.push_back(content[static_cast<std::size_t>(pos)]);
                flags[count++] = 1;
                pos += 1;
            }
            if (count == 8 || pos >= n)
                break;
        }
        // Bit i is 1 for a literal and 0 for a match; the unused slots of a short last group stay
        // 0.
        int flagByte = 0;
        for (int i = 0; i < 8; ++i)
            flagByte |= flags[i] << i;
        if (flagByte != 0xFF)
            out[flagPosition] = static_cast<std::uint8_t>(flagByte);
    }
    // Sum of all bytes modulo 2^32, stored low byte first; empty content yields only these four
    // zero bytes.
    std::uint32_t sum = 0;
    for (std::uint8_t b : content)
        sum += b;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return out;
}

}  // namespace support::oracle
