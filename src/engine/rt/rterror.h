// The error the runtime routines raise. The engine turns it into a script
// run-time error: Pascal scripts see errorClass() as the class of the caught
// exception (`on E: EConvertError do`), Basic scripts see number() in Err.Number.
#pragma once

#include <QString>
#include <stdexcept>

namespace tw::rt {

class RtError : public std::runtime_error {
public:
    // [errorClass] is the exception class a Pascal script sees ("EConvertError");
    // [number] is the error number a Basic script sees in Err.Number (0 when the
    // error only comes from Pascal routines).
    RtError(QString errorClass, QString message, int number = 0)
        : std::runtime_error(message.toStdString()),
          mErrorClass(std::move(errorClass)), mMessage(std::move(message)), mNumber(number) {}

    const QString& errorClass() const { return mErrorClass; }
    const QString& message() const { return mMessage; }
    int number() const { return mNumber; }

private:
    QString mErrorClass;
    QString mMessage;
    int mNumber;
};

// The errors of the Pascal routines, with the texts Delphi gives them.
[[noreturn]] void throwConvertError(const QString& message);   // EConvertError
[[noreturn]] void throwInvalidOp();      // EInvalidOp "Invalid floating point operation"
[[noreturn]] void throwZeroDivide();     // EZeroDivide "Floating point division by zero"
[[noreturn]] void throwOverflow();       // EOverflow "Floating point overflow"
[[noreturn]] void throwRangeError();     // ERangeError "Range check error"

// The errors of the Basic routines, with VBScript's numbers and texts.
namespace vb {
enum ErrorNumber {
    InvalidProcedureCall = 5,   // "Invalid procedure call or argument"
    Overflow = 6,               // "Overflow"
    OutOfMemory = 7,            // "Out of memory"
    SubscriptOutOfRange = 9,    // "Subscript out of range"
    ArrayFixed = 10,            // "This array is fixed or temporarily locked"
    DivisionByZero = 11,        // "Division by zero"
    TypeMismatch = 13,          // "Type mismatch"
    OutOfStackSpace = 28,       // "Out of stack space"
    InvalidUseOfNull = 94,      // "Invalid use of Null"
    ObjectRequired = 424,       // "Object required"
    WrongArgumentCount = 450,   // "Wrong number of arguments or invalid property assignment"
};
QString errorText(int number);
[[noreturn]] void throwError(int number);
} // namespace vb

} // namespace tw::rt
