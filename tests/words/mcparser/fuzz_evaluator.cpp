// Fuzz target for EvaluateExpression. Each input byte becomes one UTF-16 unit, which
// keeps the fuzzer on the ASCII alphabet of the grammar; the byte 0xFF followed by two
// bytes stands for one arbitrary unit (big-endian), so the rest of UTF-16 is reached
// as well. Besides crashes, sanitizer reports and hangs, it checks what every result
// must satisfy, and that plain numbers convert exactly.
#include "words/mcparser/mcparser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            text.push_back(static_cast<char16_t>((data[i + 1] << 8) | data[i + 2]));
            i += 2;
        } else {
            text.push_back(static_cast<char16_t>(data[i]));
        }
    }

    constexpr int16_t kUnset = -7;
    int16_t status = kUnset;
    const double value = tw::EvaluateExpression(text, status);

    // A text of spaces only leaves the status alone and gives 0; any other text sets
    // 0, 1 or 5, and only success gives a value other than 0. No infinity or NaN
    // ever comes out.
    const bool blank = text.find_first_not_of(u' ') == std::u16string::npos;
    if (blank) {
        if (status != kUnset || value != 0.0)
            std::abort();
    } else if (status == 1) {
        if (!std::isfinite(value))
            std::abort();
    } else if (status == 0 || status == 5) {
        if (value != 0.0 || std::signbit(value))
            std::abort();
    } else {
        std::abort();
    }

    // A plain number text (digits with at most one ".") must come out as the
    // nearest double, as the general decimal conversion gives it.
    const std::u16string plain = [&] {
        std::u16string out;
        for (char16_t c : text)
            if (c != u' ')
                out.push_back(c);
        return out;
    }();
    if (!plain.empty() && plain.size() < 400
        && plain.find_first_not_of(u"0123456789.") == std::u16string::npos
        && plain.find(u'.') == plain.rfind(u'.') && plain != u".") {
        std::string bytes = "0";
        bytes.append(plain.begin(), plain.end());
        double expected = 0.0;
        const auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), expected);
        if (ec == std::errc{} && end == bytes.data() + bytes.size()) {
            if (status != 1 || value != expected)
                std::abort();
        }
    }

    // Evaluation keeps no state between calls: the same text gives the same result.
    int16_t again = kUnset;
    const double second = tw::EvaluateExpression(text, again);
    if (again != status || std::memcmp(&second, &value, sizeof value) != 0)
        std::abort();
    return 0;
}
