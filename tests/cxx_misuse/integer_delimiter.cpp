// SPDX-License-Identifier: MIT
// field_count, split and split_all given an integer as the delimiter: NULL, 0 and a
// byte's value such as 59 name no delimiter, and each MISUSE below must be
// refused with the one message that says to write a char or a string, as
// the first error rather than a page of failed overloads. Without MISUSE,
// the delimiters beside them (a char, '\0', a char made from a number, a
// string, a null pointer) must still reach the real functions without a
// warning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <zure_string.hpp>

int main()
{
    const std::string str = "a;b";
    std::size_t total = 0;
#if !defined(MISUSE)
    total += kavo::split(str, ';').size() + kavo::split(str, '\0').size() +
             kavo::split(str, static_cast<char>(59)).size() + kavo::split(str, "\x3b").size() +
             kavo::split(str, nullptr).size();
    total += kavo::field_count(str, ';').value_or(0) + kavo::field_count(str, '\0').value_or(0) +
             kavo::field_count(str, static_cast<char>(59)).value_or(0) +
             kavo::field_count(str, nullptr).value_or(0);
    for (const char delim : {';', '\0', static_cast<char>(59)})
        total += kavo::split_all(str, delim).to<std::vector<std::string>>().size();
    total += kavo::split_all(str, "\x3b").to<std::vector<std::string>>().size() +
             kavo::split_all(str, nullptr).to<std::vector<std::string>>().size() +
             kavo::split_all(std::string(str), nullptr, 1).to<std::vector<std::string>>().size();
#elif MISUSE == 1
    total += kavo::split(str, NULL).size();
#elif MISUSE == 2
    total += kavo::split(str, 0).size();
#elif MISUSE == 3
    total += kavo::split(str, 59).size();
#elif MISUSE == 4
    total += kavo::split(str.c_str(), static_cast<std::uint8_t>(';')).size();
#elif MISUSE == 5
    total += kavo::field_count(str, NULL).value_or(0);
#elif MISUSE == 6
    total += kavo::field_count(str, 0).value_or(0);
#elif MISUSE == 7
    total += kavo::field_count("a;b", 59L).value_or(0);
#elif MISUSE == 8
    total += kavo::split_all(str, NULL).to<std::vector<std::string>>().size();
#elif MISUSE == 9
    total += kavo::split_all(std::string(str), 0).to<std::vector<std::string>>().size();
#elif MISUSE == 10
    total += kavo::split_all(std::string_view(str), 59, 1).to<std::vector<std::string>>().size();
#endif
    return total == 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}
