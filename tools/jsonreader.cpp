/*
 * Pulls values out of a JSON text held as a view, moving one position forward through it as the
 * caller asks for each piece. beginObject or beginArray pushes a flag for the new container;
 * nextMember or nextElement is then called until it returns false, which pops that flag, and after
 * each true the caller must read the value before asking again. Every check that fails ends in
 * failAt, which turns a byte position into a line and a column and throws. The text must outlive
 * the reader, since only a view of it is kept.
 */
#include "jsonreader.h"

#include <cctype>
#include <cstdio>

namespace {
constexpr unsigned kLastAscii = 0x7F;
constexpr unsigned kLastTwoByte = 0x7FF;
constexpr unsigned kSurrogateFirst = 0xD800;
constexpr unsigned kSurrogateLast = 0xDFFF;
constexpr int kHexDigitsOfEscape = 4;
constexpr unsigned char kFirstPrintable = 0x20;  // below it, control characters
// The one-letter escapes of a string and the characters they stand for.
constexpr std::string_view kEscapeLetters = "\"\\/bfnrt";
// Index for index the partner of kEscapeLetters: 'n' stands at 5 there and the line feed at 5
// here. A new escape needs an entry at the same place in both.
constexpr std::string_view kEscapedChars = "\"\\/\b\f\n\r\t";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Names and values from the text stand in messages: their control characters
// (ASCII, and the C1 ones as UTF-8) are shown as \u escapes, so that a text
// cannot act on the terminal it is reported on.
constexpr unsigned char kDeleteChar = 0x7F;
constexpr unsigned char kC1Lead = 0xC2;           // U+0080 to U+009F are C2 80 to C2 9F
// Keeps the top three bits, so 80 to 9F give 80 and match, while A0 gives A0 and does not: C2 A0,
// a no-break space, stays as it is.
constexpr unsigned char kContinuationMask = 0xE0;
constexpr unsigned char kC1Continuation = 0x80;
std::string printable(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == kC1Lead && i + 1 < text.size() &&
                        (static_cast<unsigned char>(text[i + 1]) & kContinuationMask) == kC1Continuation;
        if (c >= kFirstPrintable && c != kDeleteChar && !c1) {
            out += text[i];
            continue;
        }
        const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
        // Six characters and the closing zero; the code never exceeds 9F here, so four hex digits
        // hold it.
        char escape[sizeof "\\u0000"];
        std::snprintf(escape, sizeof escape, "\\u%04X", code);
        out += escape;
    }
    return out;
}

// Handles codes up to FFFF, all that four hex digits can give, so three bytes suffice. For example
// 20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned code) {
    if (code <= kLastAscii) {
        out += static_cast<char>(code);
    } else if (code <= kLastTwoByte) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
}  // namespace

// Counts lines from the start of the text only when something fails, which keeps normal reading
// free of bookkeeping. Columns count bytes from 1, so a two-byte character moves the column by
// two.
void JsonReader::failAt(std::size_t pos, const std::string& what) const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < pos && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    throw JsonError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + printable(what));
}

void JsonReader::skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
        ++pos_;
}

// Moves past white space even when the answer is false, so a failure reported next points at the
// offending character and not at the space before it.
bool JsonReader::peekIs(char c) {
    skipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
}

void JsonReader::expect(char c, const char* what) {
    if (!peekIs(c)) fail(std::string("expected ") + what);
    ++pos_;
}

// Reads and clears the flag of the innermost container. The stack must not be empty, so a begin
// call has to come first.
bool JsonReader::takeFirst() {
    const bool first = firstFlags_.back() == '1';
    firstFlags_.back() = '0';
    return first;
}

void JsonReader::beginObject() {
    expect('{', "an object ('{')");
    firstFlags_ += '1';
}

// The closing brace is looked for before the comma, so {} is accepted, while {"a":1,} fails: once
// the comma is taken, a name in quotes must follow.
bool JsonReader::nextMember(std::string* key) {
    const bool first = takeFirst();
    if (peekIs('}')) {
        ++pos_;
        firstFlags_.pop_back();
        return false;
    }
    if (!first) expect(',', "',' or '}'");
    if (!peekIs('"')) fail("expected a member name in double quotes");
    keyStart_ = pos_;
    *key = readString();
    expect(':', "':' after the member name");
    return true;
}

void JsonReader::beginArray() {
    expect('[', "an array ('[')");
    firstFlags_ += '1';
}

// After a comma this returns true without looking further, so in [1,] it is the read of the next
// value that meets the bracket and fails.
bool JsonReader::nextElement() {
    const bool first = takeFirst();
    if (peekIs(']')) {
        ++pos_;
        firstFlags_.pop_back();
        return false;
    }
    if (!first) expect(',', "',' or ']'");
    return true;
}

// Accepts numbers and strings only; true, false, null and nested containers end in the last
// failure.
JsonScalar JsonReader::readScalar() {
    skipSpace();
    valueStart_ = pos_;
    if (pos_ >= text_.size()) fail("expected a value, found the end of the text");
    if (text_[pos_] == '"') return {JsonScalar::Kind::String, readString()};
    if (text_[pos_] == '-' || isDigit(text_[pos_])) return {JsonScalar::Kind::Number, readNumber()};
    fail("expected a number or a string");
}

void JsonReader::expectEnd() {
    skipSpace();
    if (pos_ != text_.size()) fail("unexpected text after the end of the scene");
}

// The caller has checked that the position is on the opening quote. Bytes outside escapes are
// copied unchanged, with no check that they form valid UTF-8.
std::string JsonReader::readString() {
    ++pos_;  // the opening quote
    std::string out;
    while (true) {
        if (pos_ >= text_.size()) fail("a string is not closed");
        const char c = text_[pos_++];
        if (c == '"') return out;
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        if (static_cast<unsigned char>(c) < kFirstPrintable) fail("a control character inside a string");
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos_ >= text_.size()) fail("a string is not closed");
        const char e = text_[pos_++];
        if (e == 'u') {
            appendUtf8(out, readEscapedCode());
            continue;
        }
        const std::size_t which = kEscapeLetters.find(e);
        if (which == std::string_view::npos) {
            // Steps back so that the reported column is that of the unknown letter.
            --pos_;
            fail("an unknown escape in a string");
        }
        out += kEscapedChars[which];
    }
}

unsigned JsonReader::readEscapedCode() {
    if (text_.size() - pos_ < kHexDigitsOfEscape) fail("a \\u escape needs four hex digits");
    unsigned code = 0;
    for (int i = 0; i < kHexDigitsOfEscape; ++i) {
        const char h = text_[pos_++];
        if (!std::isxdigit(static_cast<unsigned char>(h))) fail("a \\u escape needs four hex digits");
        code = code * 16 + static_cast<unsigned>(isDigit(h) ? h - '0' : std::tolower(h) - 'a' + 10);
    }
    // Half of a surrogate pair has no UTF-8 form of its own, so pairs are refused too, at their
    // first half.
    if (code >= kSurrogateFirst && code <= kSurrogateLast) fail("characters outside the basic plane are not supported");
    return code;
}

// Called with the position on a minus sign or a digit, so the first character can be read without
// a bounds check.
std::string JsonReader::readNumber() {
    // The JSON grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    const std::size_t start = pos_;
    auto digits = [&] {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
        return pos_ > from;
    };
    if (text_[pos_] == '-') ++pos_;
    // A leading zero stands alone: in 012 the digits stop after the 0, and the check at the end
    // then refuses the 1.
    if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_;
    } else if (!digits()) {
        fail("a number needs digits");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (!digits()) fail("a number needs digits after the decimal point");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digits()) fail("a number needs digits in its exponent");
    }
    // Catches what the grammar left over but no separator explains, such as 12abc or 1.2.3.
    if (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
        fail("a malformed number");
    return std::string(text_.substr(start, pos_ - start));
}
