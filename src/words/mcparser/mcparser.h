// The expression evaluator of address-word values: numbers, + - * / ^, unary
// minus, parentheses and the named functions, trigonometry in degrees.
#pragma once

#include <cstdint>
#include <string_view>

namespace tw {

// Evaluates [text] and returns its value. [status] becomes 1 on success, 5 when
// the expression parsed but hit an arithmetic error (result 0.0), and 0 on a syntax
// error (result 0.0). An empty text (after removing spaces) returns 0.0 and leaves
// [status] as it was.
//
// Arithmetic errors include every result beyond the double range: a number text
// such as 1E999, a sum or product that overflows, the cotangent of 0. A number text
// below the range (1E-999) reads as 0. So a result with status 1 is always finite.
//
// Re-entrant: all state lives in the call.
double EvaluateExpression(std::u16string_view text, int16_t& status);

} // namespace tw
