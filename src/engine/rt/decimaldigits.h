// Decimal digits of a double, and rounding them half away from zero: the
// common ground of every number-to-text routine in this folder. Internal.
#pragma once

#include <QString>
#include <QVarLengthArray>
#include <string>
#include <string_view>

namespace tw::rt::detail {

// Significant digits in a fixed buffer: the number routines run once per
// script call, often a million times a run, so they allocate nothing.
class Digits {
public:
    static constexpr std::size_t npos = std::string_view::npos;
    // Enough for the 40 significant digits toDecimalDigits allows.
    static constexpr int kCapacity = 48;

    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    char operator[](std::size_t i) const { return mData[i]; }
    char& operator[](std::size_t i) { return mData[i]; }
    char back() const { return mData[mCount - 1]; }
    void push_back(char c) { if (mCount < kCapacity) mData[mCount++] = c; }
    void pop_back() { --mCount; }
    void clear() { mCount = 0; }
    void resize(std::size_t n) { mCount = n < mCount ? n : mCount; }
    void prepend(char c);
    std::string_view view() const { return {mData, mCount}; }
    std::string_view substr(std::size_t pos) const { return view().substr(pos); }
    std::size_t find_first_not_of(char c, std::size_t pos = 0) const { return view().find_first_not_of(c, pos); }

private:
    char mData[kCapacity];
    std::size_t mCount = 0;
};

// A finite number as sign, significant digits and decimal exponent:
// value = d1.d2d3... * 10^exponent. digits holds no trailing zeros; zero
// has no digits.
struct DecimalDigits {
    Digits digits;
    int exponent = 0;
    bool negative = false;

    bool isZero() const { return digits.empty(); }
};

// The shortest digits that read back as [value].
DecimalDigits shortestDigits(double value);

// The value rounded correctly to [significant] digits (1..40).
DecimalDigits toDecimalDigits(double value, int significant);

// Keeps [keep] significant digits, rounding the dropped part half away from
// zero; keep <= 0 leaves at most a carried "1".
void roundHalfUp(DecimalDigits& d, int keep);

// Rounds to [decimals] digits after the decimal point.
inline void roundToDecimals(DecimalDigits& d, int decimals)
{
    if (!d.isZero())
        roundHalfUp(d, d.exponent + 1 + decimals);
}

// The same results as toDecimalDigits(value, intermediate) followed by
// roundHalfUp to [significant] digits (or roundToDecimals to [decimals]),
// computed from the shortest digits of the value where that is safe, which
// is several times faster.
DecimalDigits roundedSignificant(double value, int intermediate, int significant);
DecimalDigits roundedDecimals(double value, int intermediate, int decimals);

// The digit at position [power] (10^power), '0' where none is stored.
char digitAt(const DecimalDigits& d, int power);

// Collects the characters of a number's text on the stack and makes one
// QString at the end: cheaper than growing a QString character by character.
class TextBuilder {
public:
    void put(char c) { mBuf.append(static_cast<char16_t>(c)); }
    void put(QChar c) { mBuf.append(c.unicode()); }
    void put(std::string_view s)
    {
        for (char c : s)
            put(c);
    }
    void put(const QString& s)
    {
        for (QChar c : s)
            put(c);
    }
    void putZeros(int count)
    {
        for (int k = 0; k < count; ++k)
            put('0');
    }
    // A non-negative integer with at least [minDigits] digits.
    void putNumber(int value, int minDigits = 1)
    {
        char buf[16];
        int n = 0;
        do {
            buf[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        putZeros(minDigits - n);
        while (n > 0)
            put(buf[--n]);
    }
    qsizetype size() const { return mBuf.size(); }
    QString text() const { return QString(reinterpret_cast<const QChar*>(mBuf.constData()), mBuf.size()); }

private:
    QVarLengthArray<char16_t, 64> mBuf;
};

} // namespace tw::rt::detail
