// SPDX-License-Identifier: MIT
// What a named Fields hands out is lifetimebound, so clang sees a field,
// iterator, table or reference outlive the Fields where one statement shows
// it: each MISUSE below returns one from the function whose Fields dies at
// that return, and must draw clang's warning (made an error by the test).
// So must a split_all range returned past the string it reads, or one of
// its iterators past the range.
// Without MISUSE, the sound spellings (views read while their Fields lives,
// copies kept past it, a Fields handed over whole) must compile without a
// warning. A view stored in a container and read after its Fields died is
// beyond what one statement shows; taken from the temporary a call returns,
// it does not compile at all (fields_temporary.cpp).
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zure_string.hpp>

namespace {

#if !defined(MISUSE)
std::string first_field(const std::string &line)
{
    const kavo::Fields fields = kavo::split(line, ':');
    return fields.empty() ? std::string() : std::string(fields[0]);
}

// The Fields itself goes to the caller, and its block with it.
kavo::Fields fields_of(const std::string &line)
{
    kavo::Fields fields = kavo::split(line, ':');
    return fields;
}

std::size_t field_bytes(const std::string &line)
{
    const kavo::Fields fields = kavo::split(line, ':');
    if (fields.empty())
        return 0;
    const std::string_view first = fields.front();
    const kavo::Fields::const_iterator second = fields.cbegin() + 1;
    std::size_t total = first.size() + second->size() + fields.back().size();
    std::vector<std::string_view> views(fields.begin(), fields.end());
    for (std::string_view view : views)
        total += view.size();
    for (std::string_view field : kavo::split(line, ":"))
        total += field.size();
    const kavo::Fields &extended = kavo::split(line, ":");
    return total + extended[0].size() + extended.value().size() + (*extended)->size();
}

// A range over the caller's string may go back to the caller, and one that
// keeps its string goes with it.
kavo::SplitAll<std::string_view> all_fields_of(const std::string &line)
{
    return kavo::split_all(line, ':');
}

kavo::SplitAll<std::string> owned_fields_of(std::string line)
{
    return kavo::split_all(std::move(line), ':');
}

std::vector<std::string> copied_fields(const std::vector<std::string> &lines)
{
    std::vector<std::string> copies;
    for (const std::string &line : lines)
        for (std::string_view field : kavo::split(line, ':'))
            copies.emplace_back(field);
    return copies;
}
#elif MISUSE == 1
std::string_view first_field(const std::string &line)
{
    const kavo::Fields fields = kavo::split(line, ':');
    return fields[0];
}
#elif MISUSE == 2
std::string_view last_field(kavo::Fields fields)
{
    return fields.back();
}
#elif MISUSE == 3
kavo::Fields::const_iterator first_field(const std::string &line)
{
    const kavo::Fields fields = kavo::split(line, ':');
    return fields.cbegin();
}
#elif MISUSE == 4
char **field_table(const std::string &line)
{
    const kavo::Fields fields = kavo::split(line, ':');
    return fields.data();
}
#elif MISUSE == 5
std::string_view first_field(const std::string &line)
{
    const kavo::Fields &fields = kavo::split(line, ':');
    return fields.front();
}
#elif MISUSE == 6
const kavo::Fields &fields_of(const std::string &line)
{
    const kavo::Fields fields = kavo::split(line, ':');
    return fields.value();
}
#elif MISUSE == 7
kavo::SplitAll<std::string_view> all_fields_of()
{
    const std::string line = "a::ccc";
    return kavo::split_all(line, ':');
}
#elif MISUSE == 8
kavo::SplitAll<std::string_view> all_fields_of(std::string line)
{
    return kavo::split_all(line, ":", 1);
}
#elif MISUSE == 9
kavo::SplitAll<std::string_view>::iterator first_of_all(const std::string &line)
{
    const auto fields = kavo::split_all(line, ':');
    return fields.begin();
}
#endif

}  // namespace

int main()
{
    const std::string line = "a:bb:ccc";
    std::size_t total = 0;
#if !defined(MISUSE)
    total += first_field(line).size() + fields_of(line).size() + field_bytes(line) +
             copied_fields({line, line}).size();
    for (std::string_view field : all_fields_of(line))
        total += field.size();
    for (std::string_view field : owned_fields_of(line))
        total += field.size();
#elif MISUSE == 1 || MISUSE == 5
    total += first_field(line).size();
#elif MISUSE == 2
    total += last_field(kavo::split(line, ':')).size();
#elif MISUSE == 3
    total += first_field(line)->size();
#elif MISUSE == 4
    total += field_table(line)[0][0] == 'a';
#elif MISUSE == 6
    total += fields_of(line).size();
#elif MISUSE == 7
    total += all_fields_of().to<std::vector<std::string>>().size();
#elif MISUSE == 8
    total += all_fields_of(line).to<std::vector<std::string>>().size();
#elif MISUSE == 9
    total += (*first_of_all(line)).size();
#endif
    return total == 0 ? EXIT_FAILURE : EXIT_SUCCESS;
}
