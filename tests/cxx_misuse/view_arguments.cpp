// SPDX-License-Identifier: MIT
// copy, field_count and split given a std::string_view: each MISUSE below
// must be refused with the message that names the argument refused (the
// string, or the delimiter) and says what to write instead, and that
// message must be the first error. Without MISUSE, every kind of C string
// (std::string, pointer, array, literal, nullptr) and a char delimiter must
// still reach the real functions, and the advised spelling must compile,
// without a warning.
#include <cstdlib>
#include <string>
#include <string_view>

#include <zure_string.hpp>

int main()
{
    const std::string str = "a;b";
    const std::string_view view = str;
    std::size_t total = 0;
#if !defined(MISUSE)
    const char *const pointer = str.c_str();
    char array[] = "a;b";
    const char delim[] = ";";
    total += kavo::split(str, ";").size() + kavo::split(pointer, str).size() +
             kavo::split(array, delim).size() + kavo::split(nullptr, ";").size() +
             kavo::split(str, nullptr).size();
    total += kavo::field_count(str, ";").value_or(0) + kavo::field_count(pointer, str).value_or(0) +
             kavo::field_count(array, delim).value_or(0) +
             kavo::field_count(nullptr, ";").value_or(0);
    if (kavo::copy(str) && kavo::copy(pointer) && kavo::copy(array) && kavo::copy("a;b") &&
        !kavo::copy(nullptr))
        ++total;
    total += kavo::split(str, ';').size() + kavo::split(pointer, ';').size() +
             kavo::split(nullptr, ';').size();
    total += kavo::field_count(str, ';').value_or(0) + kavo::field_count(array, ';').value_or(0);
    total += kavo::split(std::string(view), ";").size() +
             kavo::field_count(std::string(view), std::string(view.substr(1, 1))).value_or(0) +
             kavo::split(std::string(view), ';').size();
    if (kavo::copy(std::string(view)))
        ++total;
    // The tests read a view's bytes where they are, beside a null pointer too.
    if (kavo::has_prefix(view, "a") && kavo::is_equal(view, str) && !kavo::is_equal(view, nullptr) &&
        !kavo::has_suffix(static_cast<const char *>(nullptr), view))
        ++total;
#elif MISUSE == 1
    total += kavo::split(view, ";").size();
#elif MISUSE == 2
    total += kavo::split(str, std::string_view(";")).size();
#elif MISUSE == 3
    total += kavo::field_count(view, ";").value_or(0);
#elif MISUSE == 4
    total += kavo::field_count(";", view).value_or(0);
#elif MISUSE == 5
    total += kavo::copy(view) != nullptr;
#elif MISUSE == 6
    total += kavo::split(view, ';').size();
#elif MISUSE == 7
    total += kavo::field_count(view, ';').value_or(0);
#elif MISUSE == 8
    total += kavo::split(view, view.substr(1, 1)).size();
#endif
    return total == 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}
