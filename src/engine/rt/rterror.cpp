#include "rterror.h"

namespace tw::rt {

void throwConvertError(const QString& message)
{
    throw RtError(QStringLiteral("EConvertError"), message);
}

void throwInvalidOp()
{
    throw RtError(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation"));
}

void throwZeroDivide()
{
    throw RtError(QStringLiteral("EZeroDivide"), QStringLiteral("Floating point division by zero"));
}

void throwOverflow()
{
    throw RtError(QStringLiteral("EOverflow"), QStringLiteral("Floating point overflow"));
}

void throwRangeError()
{
    throw RtError(QStringLiteral("ERangeError"), QStringLiteral("Range check error"));
}

namespace vb {

QString errorText(int number)
{
    switch (number) {
    case InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case Overflow: return QStringLiteral("Overflow");
    case OutOfMemory: return QStringLiteral("Out of memory");
    case SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case DivisionByZero: return QStringLiteral("Division by zero");
    case TypeMismatch: return QStringLiteral("Type mismatch");
    case OutOfStackSpace: return QStringLiteral("Out of stack space");
    case InvalidUseOfNull: return QStringLiteral("Invalid use of Null");
    case ArrayFixed: return QStringLiteral("This array is fixed or temporarily locked");
    case ObjectRequired: return QStringLiteral("Object required");
    case WrongArgumentCount: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    }
    return QStringLiteral("Unknown runtime error");
}

void throwError(int number)
{
    throw RtError(QStringLiteral("EVBScriptError"), errorText(number), number);
}

} // namespace vb
} // namespace tw::rt
