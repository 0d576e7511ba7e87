#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

/// A JSON text that could not be read, with the line and column it went wrong at.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A number or string value as it stands in the text: numbers keep their
/// digits, so that the caller converts them exactly to the type it needs.
struct JsonScalar {
    enum class Kind { Number, String } kind = Kind::Number;
    std::string text;  // a number's digits, or a string's decoded contents
};

/// Reads a JSON text piece by piece, without building a tree: the caller says
/// what it expects next (an object, a member, a scalar...) and the reader
/// checks the grammar as it goes. Every failure throws JsonError.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    void beginObject();
    /// The next member's key, or false at the closing brace.
    bool nextMember(std::string* key);
    void beginArray();
    /// True when another element follows, false at the closing bracket.
    bool nextElement();
    JsonScalar readScalar();
    /// Checks that nothing but white space is left.
    void expectEnd();

    /// Throws a JsonError for the place the reader has reached.
    [[noreturn]] void fail(const std::string& what) const { failAt(pos_, what); }
    /// Throws a JsonError for the last member name read.
    [[noreturn]] void failAtKey(const std::string& what) const { failAt(keyStart_, what); }
    /// Throws a JsonError for the last scalar read.
    [[noreturn]] void failAtValue(const std::string& what) const { failAt(valueStart_, what); }

private:
    [[noreturn]] void failAt(std::size_t pos, const std::string& what) const;

    void skipSpace();
    bool peekIs(char c);
    void expect(char c, const char* what);
    std::string readString();
    // The four hex digits after "\\u".
    unsigned readEscapedCode();
    std::string readNumber();
    // Whether the member or element about to be read is the first of its container.
    bool takeFirst();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t keyStart_ = 0;
    std::size_t valueStart_ = 0;
    // One flag per open container: has it had an element yet? Depth is small
    // (a scene nests three deep), so a string serves as the stack.
    std::string firstFlags_;
};
