/*
 * Turns command text into numbers through the strto functions in a wider type and applies the
 * limits there, before any narrowing to int.
 */
#include "shell/numbers.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/print.h"

namespace {

constexpr const char* SIZE_LETTERS = "KkMmBbGg";

}  // namespace

int IntegerValue(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  // strtoll itself stops at the long long limits, so even thirty digits arrive here as a large
  // positive number and yield INT_MAX.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool ReadInteger(const char* text, int low, int high, const char* what, int* value) {
  const long long number = std::strtoll(text, nullptr, 10);
  if (number < low || number > high) {
    Print(DISPLAY_ALWAYS, "ERROR.  %s must be from %d to %d\n", what, low, high);
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

bool ReadReal(const char* text, double low, double high, const char* what, double* value) {
  const double number = std::strtod(text, nullptr);
  // Written negated so that NaN, which strtod reads from "nan", fails both comparisons and is
  // refused.
  if (!(number >= low && number <= high)) {
    Print(DISPLAY_ALWAYS, "ERROR.  %s must be from %g to %g\n", what, low, high);
    return false;
  }
  *value = number;
  return true;
}

bool SizeText(const char* text) {
  for (const char* c = text; *c; c++)
    if (std::isalpha(static_cast<unsigned char>(*c)) && !std::strchr(SIZE_LETTERS, *c))
      return false;
  return true;
}
