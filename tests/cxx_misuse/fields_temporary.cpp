// SPDX-License-Identifier: MIT
// Reaching into the Fields a split returns before it has a name. Each
// MISUSE below would leave a reference, view, iterator or table pointing
// into a block freed at the end of its statement; each must be refused at
// compile time. Without MISUSE, the sound spellings must compile without a
// warning.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <zure_string.hpp>

int main()
{
    const std::string line = "a:bb:ccc";
    std::size_t total = 0;
#if !defined(MISUSE)
    // The loop binds the temporary to a reference that lives as long as the
    // loop.
    for (std::string_view field : kavo::split(line, ":"))
        total += field.size();
    // Named first, the Fields answers as an optional result did.
    if (auto fields = kavo::split(line, ":")) {
        for (std::string_view field : *fields)
            total += field.size();
        total += fields->size() + fields.value().size() + (*fields)[0].size();
        total += static_cast<std::size_t>(fields.end() - fields.begin());
        total += fields.front().size() + fields.back().size() + fields.cbegin()->size();
        total += static_cast<std::size_t>(fields.cend() - fields.cbegin());
    }
    const kavo::Fields &extended = kavo::split(line, ":");
    total += extended[1].size() + extended->size();
    // What outlives nothing, or owns what it holds.
    total += kavo::split(line, ":").size() + (kavo::split(line, ":").empty() ? 0 : 1);
    total += kavo::split(line, ":") ? 1 : 0;
    std::free(kavo::split(line, ":").release());
#elif MISUSE == 1
    for (std::string_view field : *kavo::split(line, ":"))
        total += field.size();
#elif MISUSE == 2
    for (std::string_view field : kavo::split(line, ":").value())
        total += field.size();
#elif MISUSE == 3
    const kavo::Fields &fields = *kavo::split(line, ":");
    total += fields.size();
#elif MISUSE == 4
    const kavo::Fields &fields = kavo::split(line, ":").value();
    total += fields.size();
#elif MISUSE == 5
    const std::string_view first = kavo::split(line, ":")[0];
    total += first.size();
#elif MISUSE == 6
    const kavo::Fields::const_iterator first = kavo::split(line, ":").begin();
    total += (*first).size();
#elif MISUSE == 7
    const kavo::Fields::const_iterator last = kavo::split(line, ":").end();
    total += last[-1].size();
#elif MISUSE == 8
    const kavo::Fields::const_iterator first = kavo::split(line, ":")->begin();
    total += (*first).size();
#elif MISUSE == 9
    char **const table = kavo::split(line, ":").data();
    total += table[0][0] == 'a';
#elif MISUSE == 10
    std::vector<std::string_view> firsts;
    for (const std::string &each : {line, line})
        firsts.push_back(kavo::split(each, ':').front());
    total += firsts.size();
#elif MISUSE == 11
    const std::string_view last = kavo::split(line, ':').back();
    total += last.size();
#elif MISUSE == 12
    const kavo::Fields::const_iterator first = kavo::split(line, ":").cbegin();
    total += first->size();
#elif MISUSE == 13
    const kavo::Fields::const_iterator last = kavo::split(line, ":").cend();
    total += last[-1].size();
#endif
    return total == 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}
