// SPDX-License-Identifier: MIT
// A C++ program built against an installed libkavo_string and its C++ layer.
#include <cstdio>
#include <string>
#include <vector>

#include <zure_string.hpp>

// Takes a std::string through line-ending removal, trim, split, copy and count, and exits with 0
// only if the results agree.
int main()
{
    std::string line = "  x;yy;;zzz \n";
    kavo::remove_last_line_ending(line);
    kavo::trim(line);
    auto fields = kavo::split(line, ";");
    if (!fields)
        return 1;
    // These views point into the block that fields owns, so fields must outlive them.
    std::vector<std::string_view> views(fields->begin(), fields->end());
    auto copy = kavo::copy(line);
    bool ok = views == std::vector<std::string_view>{"x", "yy", "zzz"} && line.size() == 9 &&
              copy && line == copy.get() && kavo::has_suffix(line, "zzz") &&
              kavo::field_count(line, ";") == 3u;
    std::puts(ok ? "consumer++: ok" : "consumer++: wrong answers");
    return ok ? 0 : 1;
}
