// The expression evaluator: a tokenizer over UTF-16 text and a table-driven LALR(1)
// shift-reduce parse on a stack of at most 20 entries. The grammar:
//
//   expression -> expression "+" term | expression "-" term | term
//   term       -> term "*" factor | term "/" factor | factor
//   factor     -> signed "^" factor | signed
//   signed     -> "-" primary | primary
//   primary    -> number | "(" expression ")" | function "(" expression ")"
//
// The parse table in parse_table.inc is generated from this grammar by
// make_parse_table.py; the enums below must keep the order that script uses.
#include "words/mcparser/mcparser.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace tw {
namespace {

// ORDER TERMINALS: the columns of the action table.
enum class Token : uint8_t {
    Number, Function, Plus, Minus, Times, Divide, Power, LParen, RParen, End,
    Bad, // a character that no state accepts
};
constexpr int kTokenCount = 11;

// ORDER NONTERMINALS: the columns of the goto table.
enum class Symbol : uint8_t { Expression, Term, Factor, Signed, Primary };
constexpr int kSymbolCount = 5;

// ORDER PRODUCTIONS: the numbers the table's reductions name.
enum class Production : uint8_t {
    Add,         // expression -> expression "+" term
    Subtract,    // expression -> expression "-" term
    TermOnly,    // expression -> term
    Multiply,    // term -> term "*" factor
    Divide,      // term -> term "/" factor
    FactorOnly,  // term -> factor
    Power,       // factor -> signed "^" factor
    SignedOnly,  // factor -> signed
    Negate,      // signed -> "-" primary
    PrimaryOnly, // signed -> primary
    Number,      // primary -> number
    Parens,      // primary -> "(" expression ")"
    Call,        // primary -> function "(" expression ")"
};

struct ProductionShape {
    Symbol lhs;
    uint8_t length; // symbols on the right-hand side, popped by the reduction
};

// ORDER PRODUCTIONS
constexpr ProductionShape kProductions[] = {
    {Symbol::Expression, 3}, {Symbol::Expression, 3}, {Symbol::Expression, 1},
    {Symbol::Term, 3},       {Symbol::Term, 3},       {Symbol::Term, 1},
    {Symbol::Factor, 3},     {Symbol::Factor, 1},
    {Symbol::Signed, 2},     {Symbol::Signed, 1},
    {Symbol::Primary, 1},    {Symbol::Primary, 3},    {Symbol::Primary, 4},
};

// One action in one byte: 0 is a syntax error, 1 to 63 shift and enter that state,
// kReduce + p reduces by production p, kAccept accepts. A row of the table is then
// 16 bytes, which keeps the whole table in a few cache lines.
using Action = uint8_t;
constexpr Action kReduce = 64;
constexpr Action kAccept = 255;

constexpr Action S(int state) { return static_cast<Action>(state); }
constexpr Action R(int production) { return static_cast<Action>(kReduce + production); }
constexpr Action ACC = kAccept;
constexpr Action ERR = 0;

struct StateRow {
    Action action[kTokenCount];
    uint8_t next[kSymbolCount]; // the state after a reduction to each nonterminal
};
static_assert(sizeof(StateRow) == 16);

#include "parse_table.inc"

// ORDER FUNCTIONS: the function names in the order the tokenizer tries them. The
// test is a case-sensitive prefix test, so SQRT must come before SQR.
enum class Function : uint8_t { None, ABS, ATAN, TAN, COTAN, COS, EXP, LN, ROUND, SIN, SQRT, SQR, TRUNC, FIX };

struct FunctionName {
    std::u16string_view name;
    Function function;
};

constexpr FunctionName kFunctionNames[] = {
    {u"ABS", Function::ABS},     {u"ATAN", Function::ATAN},   {u"TAN", Function::TAN},
    {u"COTAN", Function::COTAN}, {u"COS", Function::COS},     {u"EXP", Function::EXP},
    {u"LN", Function::LN},       {u"ROUND", Function::ROUND}, {u"SIN", Function::SIN},
    {u"SQRT", Function::SQRT},   {u"SQR", Function::SQR},     {u"TRUNC", Function::TRUNC},
    {u"FIX", Function::FIX},
};

// Degrees per radian as the NC world has always written it: not the exact 180/pi,
// and the difference shows in the last digits (SIN(30) is 0.49999999999986).
constexpr long double kDegreesPerRadian = 57.2957795131L;

// The stack holds the start entry plus one entry per symbol of the prefix being
// parsed. Its size is part of the language: it is what makes 17 nested parentheses
// legal and 18 a syntax error, 8 nested calls legal and 9 not, nine "^" in a chain
// legal and ten not.
constexpr int kStackSize = 20;

// One stack entry, and the token the tokenizer fills. The stack's entries are left
// uninitialised until pushed: clearing all 20 on every call would cost more than
// evaluating a typical word.
struct TokenRec {
    uint8_t State;     // the parser state this entry stands for
    Function FuncName; // the function a function token names
    double VALUE;      // a number, or the value of a reduced phrase
};

// Number texts are short; longer ones (any count of digits is allowed) go to the heap.
constexpr size_t kInlineNumberText = 64;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether a number text that std::from_chars found out of range lies above the
// double range (rather than below it): the decimal exponent of its first nonzero
// digit is positive. Out-of-range texts lie beyond 1E308 or below 1E-324, so the
// sign alone decides.
bool aboveDoubleRange(std::string_view text)
{
    int order = 0;        // decimal exponent of the first nonzero digit, before E
    bool point = false;
    bool leading = true;  // no nonzero digit seen yet
    size_t i = 0;
    for (; i < text.size() && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            point = true;
        } else if (leading) {
            if (c != '0') {
                leading = false;
                if (point)
                    --order;
            } else if (point) {
                --order;
            }
        } else if (!point) {
            ++order;
        }
    }
    int exponent = 0;
    if (i + 1 < text.size()) {
        const char* digits = text.data() + i + 1;
        if (*digits == '+')
            ++digits;
        std::from_chars(digits, text.data() + text.size(), exponent);
    }
    return order + exponent > 0;
}

class Evaluator {
public:
    explicit Evaluator(std::u16string_view input) : mInput(input) {}

    double run(int16_t& status);

private:
    void nextToken();
    void readNumber();
    uint8_t reduce(Production production);
    double applyFunction(Function function, double x);
    double power(double base, double exponent);
    double arithmeticError();
    double checked(double value);
    double checked(long double value);

    std::u16string_view mInput; // the remaining input; tokens are taken from its front
    TokenRec mStack[kStackSize];
    int mDepth = 0;
    TokenRec mToken{0, Function::None, 0.0};
    Token mLookahead = Token::End;
    bool mSyntaxError = false;
    bool mArithmeticError = false;
};

double Evaluator::run(int16_t& status)
{
    mStack[0] = TokenRec{0, Function::None, 0.0};
    mDepth = 1;
    uint8_t state = 0; // the State of the top entry, kept at hand
    nextToken();
    for (;;) {
        const Action action = kParseTable[state].action[static_cast<int>(mLookahead)];
        if (action >= kReduce && action != kAccept) {
            state = reduce(static_cast<Production>(action - kReduce));
            continue;
        }
        if (action == ERR) {
            mSyntaxError = true;
            break;
        }
        if (action == kAccept)
            break;
        // A shift. A push onto a full stack is dropped and is a syntax error.
        if (mDepth == kStackSize) {
            mSyntaxError = true;
            break;
        }
        mStack[mDepth++] = TokenRec{action, mToken.FuncName, mToken.VALUE};
        state = action;
        nextToken();
    }

    // A syntax error takes precedence over an arithmetic error.
    if (mSyntaxError) {
        status = 0;
        return 0.0;
    }
    if (mArithmeticError) {
        status = 5; // success (1) with the arithmetic-error bit (4)
        return 0.0;
    }
    status = 1;
    return mStack[mDepth - 1].VALUE;
}

void Evaluator::nextToken()
{
    if (mInput.empty()) {
        mLookahead = Token::End;
        return;
    }
    const char16_t c = mInput.front();
    if (isDigit(c) || c == u'.') {
        readNumber();
        return;
    }
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
        for (const FunctionName& f : kFunctionNames) {
            if (mInput.starts_with(f.name)) {
                mInput.remove_prefix(f.name.size());
                mToken.FuncName = f.function;
                mToken.VALUE = 0.0;
                mLookahead = Token::Function;
                return;
            }
        }
        // A letter that begins no function name (an X, a lone E, any lower-case
        // letter) is a token that the grammar never accepts.
        mInput.remove_prefix(1);
        mLookahead = Token::Bad;
        return;
    }
    mInput.remove_prefix(1);
    mToken.FuncName = Function::None;
    mToken.VALUE = 0.0;
    switch (c) {
    case u'+': mLookahead = Token::Plus; break;
    case u'-': mLookahead = Token::Minus; break;
    case u'*': mLookahead = Token::Times; break;
    case u'/': mLookahead = Token::Divide; break;
    case u'^': mLookahead = Token::Power; break;
    case u'(': mLookahead = Token::LParen; break;
    case u')': mLookahead = Token::RParen; break;
    default: mLookahead = Token::Bad; break;
    }
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number: the longest run of digits with at most one ".", then, after an
// upper-case E, an optional sign and at most three digits. A text that begins with
// "." reads as if a "0" stood in front of it.
void Evaluator::readNumber()
{
    mToken.FuncName = Function::None;
    mLookahead = Token::Number;

    size_t n = 0;
    bool point = false;
    uint64_t mantissa = 0; // the digits as an integer, while they fit the fast path
    int digits = 0;
    int decimals = 0;
    while (n < mInput.size()) {
        const char16_t c = mInput[n];
        if (isDigit(c)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(c - u'0');
            ++digits;
            decimals += point;
            ++n;
        } else if (c == u'.' && !point) {
            point = true;
            ++n;
        } else {
            break;
        }
    }
    const bool exponent = n < mInput.size() && mInput[n] == u'E';

    // Most word values are short plain numbers: with at most 15 digits and no
    // exponent, the mantissa and the power of ten are both exact doubles, so one
    // division gives the correctly rounded value, the same that the general
    // conversion below gives.
    if (!exponent && digits <= 15) {
        mToken.VALUE = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
        mInput.remove_prefix(n);
        return;
    }

    if (exponent) {
        ++n;
        if (n < mInput.size() && (mInput[n] == u'+' || mInput[n] == u'-'))
            ++n;
        for (int k = 0; k < 3 && n < mInput.size() && isDigit(mInput[n]); ++k)
            ++n;
    }

    // The number text is plain ASCII; convert it to bytes for from_chars, which
    // always reads "." as the decimal point, whatever the process locale.
    const bool leadingPoint = mInput.front() == u'.';
    const size_t length = n + (leadingPoint ? 1 : 0);
    char inlineText[kInlineNumberText];
    std::string longText;
    char* text = inlineText;
    if (length > kInlineNumberText) {
        longText.resize(length);
        text = longText.data();
    }
    size_t k = 0;
    if (leadingPoint)
        text[k++] = '0';
    for (size_t i = 0; i < n; ++i)
        text[k++] = static_cast<char>(mInput[i]);
    mInput.remove_prefix(n);

    double value = 0.0;
    const auto [end, ec] = std::from_chars(text, text + length, value, std::chars_format::general);
    if (end != text + length) {
        // An exponent without digits (1E, 1E+): the token is still a number.
        mArithmeticError = true;
        value = 0.0;
    } else if (ec == std::errc::result_out_of_range) {
        // Beyond the double range (1E999) is an arithmetic error; below it
        // (1E-999) the number is 0.
        if (aboveDoubleRange(std::string_view(text, length)))
            mArithmeticError = true;
        value = 0.0;
    } else if (ec != std::errc{}) {
        mArithmeticError = true;
        value = 0.0;
    }
    mToken.VALUE = value;
}

// Sets the arithmetic-error flag and gives the value that stands in for the failed
// result; the parse goes on, and its final result is 0.0 whatever that value is.
double Evaluator::arithmeticError()
{
    mArithmeticError = true;
    return 0.0;
}

// A result beyond the double range (an overflowing sum or product, a cotangent of a
// tiny angle) is an arithmetic error, so no infinity or NaN ever stands on the stack.
double Evaluator::checked(double value)
{
    return std::isfinite(value) ? value : arithmeticError();
}

double Evaluator::checked(long double value)
{
    if (!std::isfinite(value) || std::fabs(value) > static_cast<long double>(DBL_MAX))
        return arithmeticError();
    return static_cast<double>(value);
}

// base ^ exponent as exp(exponent * ln(base)), in extended precision.
double Evaluator::power(double base, double exponent)
{
    if (base <= 0.0)
        return arithmeticError();
    const long double e = static_cast<long double>(exponent) * std::log(static_cast<long double>(base));
    if (!(e >= -88.0L && e <= 88.0L))
        return arithmeticError();
    return checked(std::exp(e));
}

// Rounds to the nearest whole number, halves to the even neighbour. [x] lies within
// +-1e9, so every step here is exact.
double roundHalfEven(double x)
{
    double whole = std::floor(x);
    const double fraction = x - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return whole + 0.0; // a whole number has no sign of zero
}

double Evaluator::applyFunction(Function function, double x)
{
    const long double lx = x;
    switch (function) {
    case Function::ABS:
        return std::fabs(x);
    case Function::ATAN:
        return checked(std::atan(lx) * kDegreesPerRadian);
    case Function::TAN:
        return checked(std::tan(lx / kDegreesPerRadian));
    case Function::COTAN: {
        // Only an angle of exactly 0 has a tangent of 0: 180 divided by the degree
        // constant is not exactly pi.
        const long double t = std::tan(lx / kDegreesPerRadian);
        if (t == 0.0L)
            return arithmeticError();
        return checked(1.0L / t);
    }
    case Function::COS:
        return checked(std::cos(lx / kDegreesPerRadian));
    case Function::SIN:
        return checked(std::sin(lx / kDegreesPerRadian));
    case Function::EXP:
        if (x < -88.0 || x > 88.0)
            return arithmeticError();
        return checked(std::exp(lx));
    case Function::LN:
        if (x <= 0.0)
            return arithmeticError();
        return checked(std::log(lx));
    case Function::SQRT:
        if (x < 0.0)
            return arithmeticError();
        return checked(std::sqrt(lx));
    case Function::SQR:
        if (x < -1e18 || x > 1e18)
            return arithmeticError();
        return checked(lx * lx);
    case Function::ROUND:
        if (x < -1e9 || x > 1e9)
            return arithmeticError();
        return roundHalfEven(x);
    case Function::TRUNC:
    case Function::FIX:
        if (x < -1e9 || x > 1e9)
            return arithmeticError();
        return std::trunc(x) + 0.0;
    case Function::None:
        break;
    }
    return arithmeticError(); // unreachable: every function token names a function
}

// Reduces by [production] and returns the state of the entry it pushes. A reduction
// pops before it pushes, so it never overflows the stack.
uint8_t Evaluator::reduce(Production production)
{
    const ProductionShape shape = kProductions[static_cast<int>(production)];
    if (shape.length == 1) {
        // A single-symbol production keeps its value and only changes the state;
        // the entry stays where it is, as popping and pushing it would leave it.
        const uint8_t state = kParseTable[mStack[mDepth - 2].State].next[static_cast<int>(shape.lhs)];
        mStack[mDepth - 1].State = state;
        return state;
    }
    mDepth -= shape.length;
    const TokenRec* rhs = &mStack[mDepth]; // the popped entries, still in place

    double value = 0.0;
    switch (production) {
    case Production::Add:
        value = checked(rhs[0].VALUE + rhs[2].VALUE);
        break;
    case Production::Subtract:
        value = checked(rhs[0].VALUE - rhs[2].VALUE);
        break;
    case Production::Multiply:
        value = checked(rhs[0].VALUE * rhs[2].VALUE);
        break;
    case Production::Divide:
        value = rhs[2].VALUE == 0.0 ? arithmeticError() : checked(rhs[0].VALUE / rhs[2].VALUE);
        break;
    case Production::Power:
        value = power(rhs[0].VALUE, rhs[2].VALUE);
        break;
    case Production::Negate:
        value = -rhs[1].VALUE;
        break;
    case Production::Parens:
        value = rhs[1].VALUE;
        break;
    case Production::Call:
        value = applyFunction(rhs[0].FuncName, rhs[2].VALUE);
        break;
    case Production::TermOnly:
    case Production::FactorOnly:
    case Production::SignedOnly:
    case Production::PrimaryOnly:
    case Production::Number:
        break; // handled above
    }

    const uint8_t state = kParseTable[mStack[mDepth - 1].State].next[static_cast<int>(shape.lhs)];
    mStack[mDepth++] = TokenRec{state, Function::None, value};
    return state;
}

} // namespace

double EvaluateExpression(std::u16string_view text, int16_t& status)
{
    // Spaces (and only U+0020) are dropped before any token is read, so "1 2" is 12.
    std::u16string withoutSpaces;
    if (text.find(u' ') != std::u16string_view::npos) {
        withoutSpaces.reserve(text.size());
        for (char16_t c : text) {
            if (c != u' ')
                withoutSpaces.push_back(c);
        }
        text = withoutSpaces;
    }
    if (text.empty())
        return 0.0; // status keeps what the caller's variable held

    Evaluator evaluator(text);
    return evaluator.run(status);
}

} // namespace tw
