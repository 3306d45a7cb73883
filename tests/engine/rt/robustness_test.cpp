// Scripts pass the routines whatever text they have. Generated patterns and
// numbers must give a result or an RtError, never a crash or another
// exception (run it under the sanitizers to catch memory faults); and number
// text must read back to itself.
#include "rt/pascal.h"
#include "rt/rterror.h"
#include "rt/vbscript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using namespace tw::rt;

namespace {

class Generator {
public:
    explicit Generator(quint64 seed) : mRng(seed) {}

    QString text(const char* alphabet, int maxLength)
    {
        const int length = static_cast<int>(mRng() % (maxLength + 1));
        const std::size_t n = std::strlen(alphabet);
        QString s;
        for (int k = 0; k < length; ++k)
            s += QLatin1Char(alphabet[mRng() % n]);
        return s;
    }

    double number()
    {
        switch (mRng() % 4) {
        case 0: return static_cast<double>(static_cast<qint64>(mRng() % 2000001) - 1000000) / 8.0;
        case 1: return static_cast<double>(static_cast<qint64>(mRng())) / static_cast<double>(1 + mRng() % 100000);
        case 2: return std::ldexp(static_cast<double>(mRng() % 1000000), static_cast<int>(mRng() % 200) - 100);
        default: {
            quint64 bits = mRng();
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            return std::isfinite(v) ? v : 0.5;
        }
        }
    }

    qint64 integer() { return static_cast<qint64>(mRng() % 2001) - 1000; }

private:
    std::mt19937_64 mRng;
};

// Runs [call]; an RtError is a valid answer, anything else thrown is a fault.
void survives(const std::function<void()>& call, const QString& input)
{
    try {
        call();
    } catch (const RtError&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << "input \"" << input.toStdString() << "\" threw " << e.what();
    }
}

} // namespace

TEST(Robustness, PascalPatternsAndTextNeverCrash)
{
    Generator g(1);
    for (int k = 0; k < 20000; ++k) {
        const QString f = g.text("%0123456789.:-*dDsSfFeEgGnNmMxXuUq% ", 12);
        const QList<FormatArg> args = {FormatArg::fromFloat(g.number()), FormatArg::fromInteger(static_cast<qint32>(g.integer())),
                                       FormatArg::fromString("ab"), FormatArg::fromInt64(g.integer()),
                                       FormatArg::fromInteger(static_cast<qint32>(g.integer()))};
        survives([&] { Format(f, args); }, f);
        const QString ff = g.text("0#.,;Ee+-\"'x% ", 14);
        survives([&] { FormatFloat(ff, g.number()); }, ff);
        const QString df = g.text("cdmyhnsztaApP/:\"' m", 12);
        survives([&] { FormatDateTime(df, std::fmod(std::fabs(g.number()), 2000000.0)); }, df);
        const QString num = g.text("0123456789+-.eE $xX&%abcINFna", 10);
        survives([&] { StrToFloat(num); }, num);
        survives([&] { StrToInt(num); }, num);
        survives([&] { StrToInt64(num); }, num);
        survives([&] { vb::CDbl(num); }, num);
        survives([&] { vb::CInt(num); }, num);
    }
}

TEST(Robustness, BasicStringRoutinesNeverCrash)
{
    Generator g(2);
    for (int k = 0; k < 20000; ++k) {
        const QString s = g.text("abAB, ", 8);
        const QString t = g.text("aB,", 3);
        const qint64 a = g.integer();
        const qint64 b = g.integer();
        const int compare = static_cast<int>(g.integer() % 3);
        survives([&] { vb::Left(s, a); }, s);
        survives([&] { vb::Right(s, a); }, s);
        survives([&] { vb::Mid(s, a, b); }, s);
        survives([&] { vb::InStr(a, s, t, compare); }, s);
        survives([&] { vb::InStrRev(s, t, a, compare); }, s);
        survives([&] { vb::Replace(s, t, "xyz", a, b, compare); }, s);
        survives([&] { vb::Split(s, t, a, compare); }, s);
        survives([&] { vb::FormatNumber(g.number(), a % 30, static_cast<int>(b % 3) - 2, -1, 0); }, s);
        survives([&] { vb::Round(g.number(), a % 25); }, s);
        survives([&] { Copy(s, a, b); }, s);
        QString d = s;
        survives([&] { Delete(d, a, b); }, s);
        survives([&] { Insert(t, d, a); }, s);
    }
}

TEST(Robustness, NumberTextReadsBackToItself)
{
    Generator g(3);
    for (int k = 0; k < 50000; ++k) {
        const double v = g.number();
        const QString pascal = FloatToStr(v);
        ASSERT_EQ(FloatToStr(StrToFloat(pascal)), pascal) << v;
        const QString basic = vb::NumberToString(v);
        const auto back = vb::ParseNumber(basic);
        ASSERT_TRUE(back.has_value()) << basic.toStdString();
        ASSERT_EQ(vb::NumberToString(*back), basic) << v;
    }
}
