/*
 * Writes JSON to a stream, escaping strings so that the output is plain ASCII. JsonWriter keeps a
 * stack of open objects and arrays. Every value, key and opener first calls beforeValue, which
 * places the comma, line break and indent from the innermost level's state, and which is skipped
 * once right after a key. A name that is not valid UTF-8 is written twice: as text with U+FFFD for
 * the bad bytes, and as hex.
 */
#include "terminal/json_writer.h"

#include <cstdio>

#include "disk/native_names.h"

namespace pbo {

namespace {

// The code point of the UTF-8 sequence at text[i], and its length in `length`;
// U+FFFD with a length of 1 where the bytes there are not well-formed UTF-8.
char32_t DecodeUtf8At(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Lead bytes 0x80 to 0xC1 get length 0; these are the continuation bytes and the overlong
    // starts C0 and C1.
    length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    if (length == 1)
        return byte;
    if (length == 0 || i + length > text.size() || !IsValidUtf8(text.substr(i, length))) {
        length = 1;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 gives U+00E9.
    char32_t code = byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return code;
}

std::string HexOf(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(c));
        out += buffer;
    }
    return out;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    auto escape = [&out](unsigned unit) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
        out += buffer;
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t code = DecodeUtf8At(text, i, length);
        i += length;
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code >= 0x20 && code < 0x7F) {
            out += static_cast<char>(code);
        } else if (code > 0xFFFF) {
            escape(0xD800 + ((code - 0x10000) >> 10));
            escape(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            escape(code);
        }
    }
    return out + "\"";
}

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty())
        return;
    Level& level = levels_.back();
    if (!level.first)
        out_ << ',';
    // On lines, each later element starts a new line indented two spaces per enclosing level. A
    // nested level's first element does this too, but the outermost level's first element stays on
    // the opening line. Inline, later elements follow a comma and a space.
    if (level.onLines) {
        const std::size_t indent = 2 * (levels_.size() - 1);
        if (!level.first || indent > 0)
            out_ << '\n' << std::string(indent, ' ');
    } else if (!level.first) {
        out_ << ' ';
    }
    level.first = false;
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    out_ << '{';
    levels_.push_back({});
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    // The closers pop the level without a line break, so the bracket follows the last element
    // directly.
    levels_.pop_back();
    out_ << '}';
    return *this;
}

JsonWriter& JsonWriter::beginArray(bool onLines) {
    beforeValue();
    out_ << '[';
    levels_.push_back({true, onLines});
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    levels_.pop_back();
    out_ << ']';
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    out_ << JsonString(name) << ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    beforeValue();
    out_ << JsonString(text);
    return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
    beforeValue();
    out_ << value;
    return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
    beforeValue();
    out_ << value;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    beforeValue();
    out_ << (value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    out_ << "null";
    return *this;
}

JsonWriter& JsonWriter::hex32(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(value));
    return string(buffer);
}

JsonWriter& JsonWriter::hexBytes(std::string_view bytes) {
    return string(HexOf(bytes));
}

JsonWriter& JsonWriter::name(std::string_view key, std::string_view name) {
    this->key(key).string(name);
    // The text form swapped the bad bytes for U+FFFD, so the raw bytes follow as hex under the key
    // with "Hex" appended, such as nameHex.
    if (!IsValidUtf8(name))
        this->key(std::string(key) + "Hex").hexBytes(name);
    return *this;
}

}  // namespace pbo
