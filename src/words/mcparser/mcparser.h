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
double EvaluateExpression(std::u16string_view text, int16_t& status);

} // namespace tw
