// An amount of cents written as dollars for a file the shop reads elsewhere
// (a spreadsheet): the same text whatever the window's or the process's
// locale, so 150 cents is "1.50" and never "1,50".
#pragma once

#include <string>

#include "domain/money.hpp"

namespace shop {

// Exactly two decimals, a minus sign before a negative amount, no grouping
// and no currency sign: 123456 is "1234.56", -5 is "-0.05", 0 is "0.00".
// Worked in integers, so every 64-bit amount is written exactly.
std::string dollars_text(Cents cents);

}  // namespace shop
