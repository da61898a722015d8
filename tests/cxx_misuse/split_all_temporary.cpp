// SPDX-License-Identifier: MIT
// kavo::split_all given a temporary: a std::string is moved into the range,
// which keeps it, and a view or the range's iterators must never outlive
// the bytes they read. Each MISUSE below would leave an iterator or a view
// pointing into a string freed at the end of its statement, and must be
// refused at compile time. Without MISUSE, the sound spellings must compile
// without a warning.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <zure_string.hpp>

namespace {

std::string read_line() { return "root:x:0:0::/root:/bin/bash"; }
const std::string read_const_line() { return "root:x:0:0::/root:/bin/bash"; }

}  // namespace

int main()
{
    const std::string line = read_line();
    std::size_t total = 0;
#if !defined(MISUSE)
    // The range keeps the moved string for as long as the loop binds it.
    for (auto field : kavo::split_all(read_line(), ':'))
        total += field.size();
    for (std::string_view field : kavo::split_all(read_line(), ":", 2))
        total += field.size();
    for (std::string_view field : kavo::split_all(std::string("a,b"), std::string(",")))
        total += field.size();
    // A const string is named first, and the range reads it in place.
    const std::string kept = read_const_line();
    for (std::string_view field : kavo::split_all(kept, ':'))
        total += field.size();
    // A named range, owning or not, hands out its iterators and views.
    const auto owned = kavo::split_all(read_line(), ':');
    const std::vector<std::string_view> views = owned.to<std::vector<std::string_view>>();
    total += views.size() + static_cast<std::size_t>(owned.begin() != owned.end());
    const auto borrowed = kavo::split_all(line, ':');
    total += borrowed.to<std::vector<std::string_view>>().size();
    // Copies outlive the temporary; a view of bytes the caller keeps may too.
    total += kavo::split_all(read_line(), ':').to<std::vector<std::string>>().size();
    total += kavo::split_all(line, ':').to<std::vector<std::string_view>>().size();
    total += kavo::split_all(std::string_view(line), ':').to<std::vector<std::string_view>>().size();
    total += kavo::split_all(line.c_str(), ":").to<std::vector<std::string_view>>().size();
#elif MISUSE == 1
    for (std::string_view field : kavo::split_all(read_const_line(), ':'))
        total += field.size();
#elif MISUSE == 2
    const auto first = kavo::split_all(line, ':').begin();
    total += (*first).size();
#elif MISUSE == 3
    const auto last = kavo::split_all(read_line(), ':').end();
    total += last == decltype(last)() ? 1 : 0;
#elif MISUSE == 4
    const std::vector<std::string_view> views =
        kavo::split_all(read_line(), ':').to<std::vector<std::string_view>>();
    total += views.size();
#elif MISUSE == 5
    const std::string &kept = line;
    for (std::string_view field : kavo::split_all(std::move(kept), ':'))
        total += field.size();
#endif
    return total == 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}
