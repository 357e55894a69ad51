/*
 * Makes test byte strings of a given size and kind from a seed: script-like text, fixed-layout
 * binary records, random bytes, runs, repeating patterns, letters from an alphabet, and a mix of
 * these in blocks. All randomness comes from one xorshift32 generator per call, so a given size
 * and seed always yield the same bytes. Mixed passes its generator to the text and binary helpers
 * and seeds the other kinds from it, so every block's choice and contents follow from the one
 * seed.
 */
#include "corpus.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace support::corpus {

namespace {

// xorshift32: small, fast and the same on every platform.
class Rng {
  public:
    // A zero state would stay zero forever under xorshift, so a zero seed is replaced by a fixed
    // nonzero one.
    explicit Rng(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Reduces a full 32-bit output modulo `n`, giving 0 to n - 1.
    std::uint32_t below(std::uint32_t n) { return next() % n; }

  private:
    std::uint32_t state_;
};

constexpr std::array<std::string_view, 48> kWords = {
    "unit",   "group",  "waypoint", "position", "vehicle", "damage",  "setPos",   "getPos",
    "player", "true",   "false",    "if",       "then",    "else",    "exitWith", "forEach",
    "class",  "config", "model",    "texture",  "sound",   "marker",  "trigger",  "side",
    "west",   "east",   "speed",    "limit",    "armor",   "weapon",  "magazine", "init",
    "this",   "_x",     "_i",       "count",    "select",  "private", "scripts",  "object",
    "the",    "and",    "of",       "to",       "in",      "while",   "do",       "sleep"};

// Writes lines of 2 to 10 words, ended with ';' and CRLF, with brace nesting from 0 to 4 levels
// shown by tabs. A line may run past `size`; the final resize cuts it, so the output is exactly
// `size` bytes, possibly ending mid-line.
void AppendText(Bytes& out, std::size_t size, Rng& rng) {
    const std::size_t end = out.size() + size;
    int indent = 0;
    while (out.size() < end) {
        for (int i = 0; i < indent; ++i)
            out.push_back('\t');
        const int words = 2 + static_cast<int>(rng.below(9));
        for (int w = 0; w < words; ++w) {
            const auto word = kWords[rng.below(kWords.size())];
            out.insert(out.end(), word.begin(), word.end());
            // One word in 16 gets " = " and a number below 10000, and one in 16 gets a comma.
            const auto r = rng.below(16);
            if (r == 0) {
                out.push_back(' ');
                out.push_back('=');
                out.push_back(' ');
                const auto number = std::to_string(rng.below(10000));
                out.insert(out.end(), number.begin(), number.end());
            } else if (r == 1) {
                out.push_back(',');
            }
            out.push_back(w + 1 < words ? ' ' : ';');
        }
        const auto r = rng.below(8);
        if (r == 0 && indent < 4) {
            out.push_back('{');
            ++indent;
        } else if (r == 1 && indent > 0) {
            out.push_back('}');
            --indent;
        }
        out.push_back('\r');
        out.push_back('\n');
    }
    out.resize(end);
}

// Writes 32-byte records until `size` is reached, then truncates the last one; bytes 24 to 31 of
// each record stay zero.
void AppendBinary(Bytes& out, std::size_t size, Rng& rng) {
    const std::size_t end = out.size() + size;
    // Records of a fixed layout: an id that counts up, small integers, a float
    // that drifts, a flags word and padding: typical of model and animation data.
    std::uint32_t id = rng.below(1000);
    float value = 1.0f;
    while (out.size() < end) {
        std::uint8_t record[32] = {};
        ++id;
        // Each step moves the float by (r - 100) / 1000 for r in 0 to 199, so from -0.1 to +0.099.
        value += static_cast<float>(static_cast<int>(rng.below(200)) - 100) / 1000.0f;
        const std::uint32_t small = rng.below(64);
        // One record in four gets a random flags word; the rest share one fixed value.
        const std::uint32_t flags = rng.below(4) == 0 ? rng.next() : 0x00010001u;
        std::memcpy(record, &id, 4);
        std::memcpy(record + 4, &small, 4);
        std::memcpy(record + 8, &value, 4);
        std::memcpy(record + 12, &flags, 4);
        for (int i = 16; i < 24; ++i)
            record[i] = static_cast<std::uint8_t>(rng.below(4));
        out.insert(out.end(), record, record + sizeof record);
    }
    out.resize(end);
}

}  // namespace

Bytes Text(std::size_t size, std::uint32_t seed) {
    Rng rng(seed);
    Bytes out;
    out.reserve(size);
    AppendText(out, size, rng);
    return out;
}

Bytes BinaryLike(std::size_t size, std::uint32_t seed) {
    Rng rng(seed);
    Bytes out;
    out.reserve(size);
    AppendBinary(out, size, rng);
    return out;
}

Bytes Random(std::size_t size, std::uint32_t seed) {
    Rng rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng.next() >> 24);
    return out;
}

Bytes Run(std::size_t size, std::uint8_t byte) {
    return Bytes(size, byte);
}

Bytes Periodic(std::size_t size, std::size_t period, std::uint32_t seed) {
    const Bytes unit = Random(period, seed);
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = unit[i % period];
    return out;
}

Bytes Alphabet(std::size_t size, std::string_view letters, std::uint32_t seed) {
    Rng rng(seed);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(letters[rng.below(letters.size())]);
    return out;
}

Bytes Mixed(std::size_t size, std::uint32_t seed) {
    Rng rng(seed);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        // Blocks are 2048 to 62047 bytes, cut to what remains, so the total comes out at exactly
        // `size`.
        const std::size_t block = std::min<std::size_t>(size - out.size(), 2048 + rng.below(60000));
        // Text and binary each take two of the six cases, random bytes one, and runs or periodic
        // patterns (periods 2 to 20) share the last.
        switch (rng.below(6)) {
            case 0:
            case 1:
                AppendText(out, block, rng);
                break;
            case 2:
            case 3:
                AppendBinary(out, block, rng);
                break;
            case 4: {
                const Bytes r = Random(block, rng.next());
                out.insert(out.end(), r.begin(), r.end());
                break;
            }
            default: {
                const Bytes p = rng.below(2) ? Run(block, static_cast<std::uint8_t>(rng.next()))
                                             : Periodic(block, 2 + rng.below(19), rng.next());
                out.insert(out.end(), p.begin(), p.end());
            }
        }
    }
    return out;
}

Bytes FromString(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace support::corpus
