// SPDX-License-Identifier: MIT
// The five predicates against small models. Input: two strings separated by
// the first NUL; a leading byte chooses which, if any, is passed as null.
#include <ctype.h>
#include <stdint.h>

#include <algorithm>
#include <string>

#include "zure_string.h"

namespace {

void check(bool ok)
{
    // Unlike assert, the trap stays in builds with NDEBUG, so a mismatch ends the run there too.
    if (!ok)
        __builtin_trap();
}

bool blank(const std::string *s)
{
    // all_of is true for an empty range, so "" counts as blank, as null does.
    return s == nullptr || std::all_of(s->begin(), s->end(), [](char c) {
               // isspace is undefined for negative values other than EOF, hence the cast.
               return isspace(static_cast<unsigned char>(c)) != 0;
           });
}

bool digits(const std::string *s)
{
    // Without the empty test, all_of would accept "".
    return s != nullptr && !s->empty() && std::all_of(s->begin(), s->end(), [](char c) {
               return c >= '0' && c <= '9';
           });
}

bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string &s, const std::string &postfix)
{
    // Testing the sizes first keeps the subtraction from wrapping below zero.
    return s.size() >= postfix.size() &&
           s.compare(s.size() - postfix.size(), postfix.size(), postfix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t nulls = data[0];
    const std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const size_t cut = rest.find('\0');
    const std::string first = rest.substr(0, cut);
    const std::string second = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    // The C functions stop at a NUL, so the model must too: after the leading byte, "ab\0b\0c"
    // gives first "ab" and second_string "b".
    const std::string second_string = second.substr(0, second.find('\0'));

    const std::string *a = (nulls & 1) ? nullptr : &first;
    const std::string *b = (nulls & 2) ? nullptr : &second_string;
    const char *pa = a ? a->c_str() : nullptr;
    const char *pb = b ? b->c_str() : nullptr;
    const bool both = a != nullptr && b != nullptr;

    // The bool promotes to 0 or 1, so a nonzero answer other than 1 also fails.
    check(RIZ_IsStringEqual(pa, pb) == (both && *a == *b));
    check(RIZ_IsSpaceString(pa) == blank(a));
    check(RIZ_IsDigitString(pa) == digits(a));
    // blank is true for null, so the short circuit guards both dereferences.
    check(RIZ_IsPrefixString(pa, pb) == (!blank(a) && !blank(b) && starts_with(*a, *b)));
    check(RIZ_IsPostfixString(pa, pb) == (!blank(a) && !blank(b) && ends_with(*a, *b)));
    return 0;
}
