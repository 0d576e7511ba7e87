#include "dataexchange.h"

#include <QLineEdit>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace fw {

namespace {

const char* const kNotANumber = "Please enter a number.";
const char* const kOutOfRange = "Please enter a number between %1 and %2.";

// Enough for the longest shortest-form double ("-2.2250738585072014e-308").
constexpr std::size_t kDoubleTextCapacity = 32;
// Exponents beyond this are all the same for a double: far out of range.
constexpr long long kExponentCap = 1'000'000'000;
constexpr long long kDecimalBase = 10;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decides for a number whose text is well formed but out of a double's
// range whether it is too large (true) or too small: its order of magnitude
// from the position of its first significant digit and its exponent.
bool magnitudeAtLeastOne(const std::string& number) {
    std::size_t i = 0;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    bool seenSignificant = false;
    while (i < number.size() && isDigit(number[i])) {
        if (number[i] != '0') seenSignificant = true;
        if (seenSignificant) ++integerDigits;
        ++i;
    }
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (i < number.size() && isDigit(number[i])) {
            if (number[i] != '0') seenSignificant = true;
            if (!seenSignificant) ++leadingFractionZeros;
            ++i;
        }
    }
    long long exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        for (; i < number.size() && isDigit(number[i]); ++i)
            if (exponent < kExponentCap) exponent = exponent * kDecimalBase + (number[i] - '0');
        if (negative) exponent = -exponent;
    }
    const long long order = integerDigits > 0 ? integerDigits - 1 + exponent : -(leadingFractionZeros + 1) + exponent;
    return order >= 0;
}

}  // namespace

QString formatDouble(double value) {
    std::array<char, kDoubleTextCapacity> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

std::optional<double> parseDouble(const QString& text) {
    const QString trimmed = text.trimmed();
    // Only plain ASCII can be a number; this also rules out look-alike digits.
    for (QChar c : trimmed)
        if (c.unicode() > 0x7F) return std::nullopt;
    std::string number = trimmed.toStdString();
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.erase(0, 1);
    }
    // from_chars would take "inf" and "nan"; a number starts with a digit or a point.
    if (number.empty() || !(isDigit(number.front()) || number.front() == '.')) return std::nullopt;

    double value = 0.0;
    const char* const end = number.data() + number.size();
    const auto [ptr, error] = std::from_chars(number.data(), end, value, std::chars_format::general);
    if (ptr != end) return std::nullopt;
    if (error == std::errc::result_out_of_range)
        value = magnitudeAtLeastOne(number) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

QWidget* DataExchange::control(int id) const { return dialog_.GetDlgItem(id); }

void DataExchange::fail(const QString& report) {
    if (failed()) return;
    report_ = report;
    failedControl_ = lastEdit_;
    for (auto undo = restore_.rbegin(); undo != restore_.rend(); ++undo) (*undo)();
    restore_.clear();
}

void DataExchange::exchangeText(int id, double& value) {
    if (failed()) return;
    auto* edit = qobject_cast<QLineEdit*>(control(id));
    FW_ASSERT(edit);
    if (!edit) return;
    lastEdit_ = edit;
    if (!saveAndValidate_) {
        edit->setText(formatDouble(value));
        // A number longer than its field shows its start, as a reader reads it.
        edit->setCursorPosition(0);
        return;
    }
    const std::optional<double> number = parseDouble(edit->text());
    if (!number) {
        fail(QString::fromUtf8(kNotANumber));
        return;
    }
    restore_.emplace_back([&value, before = value] { value = before; });
    value = *number;
}

void DataExchange::checkRange(double value, double minimum, double maximum) {
    if (failed() || !saveAndValidate_) return;
    // Written so that NaN fails too.
    if (!(value >= minimum && value <= maximum))
        fail(QString::fromUtf8(kOutOfRange).arg(formatDouble(minimum), formatDouble(maximum)));
}

}  // namespace fw
