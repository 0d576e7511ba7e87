/*
 * Turns floating-point values into JSON text and back, and reads 32-bit integers. Float and double
 * share one template for writing and one for reading, and both use the same spelling constants, so
 * a change to the written form affects the two directions together. On failure a reader returns
 * nothing and puts the reason in *why, which must therefore point to a string; on success *why is
 * left as it was.
 */
#include "exactnumber.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace exactnumber {

namespace {
const char* const kInfinity = "inf";
const char* const kNegativeInfinity = "-inf";
const char* const kNan = "nan";
const char* const kNanPrefix = "nan:0x";
// Enough for the longest shortest form of a double ("-2.2250738585072014e-308").
constexpr std::size_t kNumberBuffer = 32;

// The unsigned integer as wide as T, since std::bit_cast needs equal sizes.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

template <class T>
std::string toJsonOf(T value) {
    if (std::isinf(value)) return std::string("\"") + (value > 0 ? kInfinity : kNegativeInfinity) + "\"";
    if (std::isnan(value)) {
        constexpr int kHexDigits = 2 * sizeof(T);
        char digits[kHexDigits + 1];
        auto bits = std::bit_cast<Bits<T>>(value);
        // Filled from the right, lowest four bits first, so a float NaN with bits 0x7fc00001 reads
        // "nan:0x7fc00001".
        for (int i = kHexDigits - 1; i >= 0; --i, bits >>= 4) digits[i] = "0123456789abcdef"[bits & 0xF];
        digits[kHexDigits] = '\0';
        return std::string("\"") + kNanPrefix + digits + "\"";
    }
    char buffer[kNumberBuffer];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest round trip
    // to_chars writes no terminating zero; result.ptr marks the end.
    return std::string(buffer, result.ptr);
}

template <class T>
std::optional<T> fromJson(const JsonScalar& scalar, const char* typeName, std::string* why) {
    const std::string& s = scalar.text;
    if (scalar.kind == JsonScalar::Kind::Number) {
        T value{};
        const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
        // Depends on T: 1e39 fails as a float but reads as a double.
        if (result.ec == std::errc::result_out_of_range) {
            *why = "the number " + s + " is out of range for a " + typeName;
            return std::nullopt;
        }
        // from_chars stops without an error at the first character it cannot use, so the end is
        // checked too.
        if (result.ec != std::errc() || result.ptr != s.data() + s.size()) {
            *why = "the number " + s + " cannot be read";
            return std::nullopt;
        }
        return value;
    }
    if (s == kInfinity) return std::numeric_limits<T>::infinity();
    if (s == kNegativeInfinity) return -std::numeric_limits<T>::infinity();
    if (s == kNan) return std::numeric_limits<T>::quiet_NaN();
    const std::size_t prefix = std::char_traits<char>::length(kNanPrefix);
    // The length must match exactly, 14 characters for a float and 22 for a double, so neither
    // type accepts the other's NaN.
    if (s.size() == prefix + 2 * sizeof(T) && s.compare(0, prefix, kNanPrefix) == 0) {
        Bits<T> bits = 0;
        const auto result = std::from_chars(s.data() + prefix, s.data() + s.size(), bits, 16);
        const T value = std::bit_cast<T>(bits);
        // The isnan test refuses bits of ordinary values: "nan:0x3f800000" would be 1.0f.
        if (result.ec == std::errc() && result.ptr == s.data() + s.size() && std::isnan(value)) return value;
    }
    *why = "\"" + s + "\" is not a " + typeName + ": use a number, \"inf\", \"-inf\" or \"nan:0x\" and " +
           std::to_string(2 * sizeof(T)) + " hex digits of a NaN";
    return std::nullopt;
}
}  // namespace

std::string toJson(double value) { return toJsonOf(value); }
std::string toJson(float value) { return toJsonOf(value); }

std::optional<double> toDouble(const JsonScalar& scalar, std::string* why) {
    return fromJson<double>(scalar, "double", why);
}
std::optional<float> toFloat(const JsonScalar& scalar, std::string* why) {
    return fromJson<float>(scalar, "float", why);
}

std::optional<std::int32_t> toInt32(const JsonScalar& scalar, std::string* why) {
    const std::string& s = scalar.text;
    std::int32_t value = 0;
    if (scalar.kind == JsonScalar::Kind::Number) {
        const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
        // Integer parsing stops at a point or exponent, so 1.0 and 1e3 are refused, as is
        // 2147483648, which overflows.
        if (result.ec == std::errc() && result.ptr == s.data() + s.size()) return value;
    }
    *why = (scalar.kind == JsonScalar::Kind::String ? "\"" + s + "\"" : s) + " is not a 32-bit whole number";
    return std::nullopt;
}

}  // namespace exactnumber
