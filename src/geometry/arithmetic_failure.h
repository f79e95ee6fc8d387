// How the arithmetic reports a failure: it knows what failed and where, and
// leaves the reporting to whoever installed the handler (the error service).
#pragma once

#include <cstdint>

namespace velquarin {

enum class ArithmeticFailure { Overflow, DivisionByZero };

// Reports the failure and does not return (the program ends).
using ArithmeticFailureHandler = void (*)(ArithmeticFailure failure, uint16_t operation);
void setArithmeticFailureHandler(ArithmeticFailureHandler handler);

// Calls the handler; aborts if there is none or it came back.
[[noreturn]] void failArithmetic(ArithmeticFailure failure, uint16_t operation);

}  // namespace velquarin
