/*
 * Checks by recursive descent that a text is exactly one JSON value. Checker holds a view of the
 * text and one cursor; each parsing method moves the cursor past what it accepts, or records a
 * problem and returns false. value() chooses by the next character between objects and arrays
 * (both through sequence), strings, the three literals and numbers. run() also skips white space
 * before and after the value and rejects anything left over. Only the first problem is kept, with
 * its offset and up to 40 characters of text from there, and numbers are held to whole integers.
 */
#include "json_check.h"

#include <cctype>
#include <cstring>

namespace pbo::test {

namespace {

class Checker {
  public:
    explicit Checker(std::string_view text) : text_(text) {}

    // value has already set problem_ when it fails, so the early return passes that message on. An
    // empty string means the whole text was used.
    std::string run() {
        space();
        if (!value())
            return problem_;
        space();
        if (at_ != text_.size())
            fail("text after the value");
        return problem_;
    }

  private:
    // Only the first problem is stored; the failures reported while the recursion unwinds leave it
    // as it is. Returning false lets callers write `return fail(...)`. Near the end, substr yields
    // fewer than 40 characters.
    bool fail(const char* what) {
        if (problem_.empty())
            problem_ = std::string(what) + " at offset " + std::to_string(at_) + ": " +
                       std::string(text_.substr(at_, 40));
        return false;
    }
    // Past the end this gives '\0'. No branch accepts '\0', so running out of text fails wherever
    // a character is still needed.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void space() {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr)
            ++at_;
    }
    // value has matched only the first letter, so "tru" fails here. "trueX" passes this check and
    // then fails later, as text after the value or a missing comma.
    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (text_.substr(at_, n) != word)
            return fail("unknown word");
        at_ += n;
        return true;
    }
    // Precondition: at_ is on the opening quote. Bytes of 0x80 and above pass unchecked, so UTF-8
    // validity is not tested.
    bool string() {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return fail("control byte in a string");
            if (c != '\\')
                continue;
            // The cursor always moves past the escape letter. The branches below then judge that
            // letter.
            const char e = peek();
            ++at_;
            if (e == 'u') {
                for (int k = 0; k < 4; ++k, ++at_)
                    if (!std::isxdigit(static_cast<unsigned char>(peek())))
                        return fail("bad \\u escape");
            } else if (std::strchr("\"\\/bfnrt", e) == nullptr || e == '\0') {
                // strchr also matches the string's terminating NUL, so without the explicit e ==
                // '\0' test, a backslash at the end of the text would be taken as a valid escape.
                return fail("bad escape");
            }
        }
        return fail("string not closed");
    }
    bool number() {
        if (peek() == '-')
            ++at_;
        // A leading zero stands alone. In "01" the "1" is left over, and the caller rejects it.
        if (peek() == '0') {
            ++at_;
        } else if (std::isdigit(static_cast<unsigned char>(peek()))) {
            while (std::isdigit(static_cast<unsigned char>(peek())))
                ++at_;
        } else {
            return fail("bad number");
        }
        if (peek() == '.' || peek() == 'e' || peek() == 'E')
            return fail("fraction or exponent where whole numbers are written");
        return true;
    }
    // Shared by objects and arrays; on entry at_ is on the opening bracket. Commas separate items,
    // so "[1,]" fails: after the comma, value sees ']' and number reports a bad number.
    template <class Item>
    bool sequence(char close, Item item) {
        ++at_;
        space();
        if (peek() == close) {
            ++at_;
            return true;
        }
        while (true) {
            space();
            if (!item())
                return false;
            space();
            if (peek() == close) {
                ++at_;
                return true;
            }
            if (peek() != ',')
                return fail("expected , or the close");
            ++at_;
        }
    }
    bool value() {
        switch (peek()) {
            case '{':
                // An object member is a string key, a colon and a value, with white space allowed
                // between them.
                return sequence('}', [this] {
                    if (peek() != '"')
                        return fail("expected a key");
                    if (!string())
                        return false;
                    space();
                    if (peek() != ':')
                        return fail("expected :");
                    ++at_;
                    space();
                    return value();
                });
            case '[':
                return sequence(']', [this] { return value(); });
            case '"':
                return string();
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            // Anything else goes to number, the end of the text included, and number reports a bad
            // number unless a digit or a minus sign comes first.
            default:
                return number();
        }
    }

    // This is only a view, so the caller's text must outlive the Checker, as it does in
    // JsonProblem.
    std::string_view text_;
    std::size_t at_ = 0;
    std::string problem_;
};

}  // namespace

// A new Checker is made for each call, so no cursor or problem carries over from one text to the
// next.
std::string JsonProblem(std::string_view text) {
    return Checker(text).run();
}

}  // namespace pbo::test
