#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jsonreader.h"

// Numbers written to JSON so that they read back bit for bit.
//
// A finite value is a JSON number: the shortest decimal that reads back to
// the same value of its own type (float or double), so 0.02f is 0.02 and
// -0.0 is -0. A value JSON cannot hold is a string: "inf", "-inf", or
// "nan:0x" followed by every bit of the value in hex (8 digits for a float,
// 16 for a double), so that NaN payloads and signs survive. On reading,
// "nan" alone stands for the usual quiet NaN.
namespace exactnumber {

/// The JSON text of a value (a number, or a string with its quotes).
std::string toJson(double value);
std::string toJson(float value);

/// Reads back what toJson wrote (or any JSON number, rounded to the nearest
/// value of the type); nothing when the text is not such a value.
std::optional<double> toDouble(const JsonScalar& scalar, std::string* why);
std::optional<float> toFloat(const JsonScalar& scalar, std::string* why);
/// A JSON integer that fits 32 bits.
std::optional<std::int32_t> toInt32(const JsonScalar& scalar, std::string* why);

}  // namespace exactnumber
