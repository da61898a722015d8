// SPDX-License-Identifier: MIT
// Count and split against strtok_r, plus the block's invariants.
// Input: one byte n, the delimiter bytes, then the string; each part ends
// early at a NUL, as C strings do. Below 0x80, n mod 5 delimiter bytes
// follow: the short sets callers give. From 0x80 on, n - 0x7f (1 to 128),
// enough for every odd byte: sets of many separate runs, which the library
// keeps only as a table.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "zure_string.h"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::vector<std::string> reference_fields(std::string str, const char *delim)
{
    std::vector<std::string> fields;
    char *save = nullptr;
    for (char *field = strtok_r(&str[0], delim, &save); field; field = strtok_r(nullptr, delim, &save))
        fields.emplace_back(field);
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t set_length = data[0] < 0x80 ? size_t{data[0]} % 5 : size_t{data[0]} - 0x7f;
    if (size < 1 + set_length)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    const std::string delim(bytes + 1, strnlen(bytes + 1, set_length));
    const char *rest = bytes + 1 + set_length;
    const std::string str(rest, strnlen(rest, size - 1 - set_length));
    const auto expected = reference_fields(str, delim.c_str());

    uint32_t counted = 0;
    check(RIZ_GetStringFieldCount(str.c_str(), delim.c_str(), &counted) == 0);
    check(counted == expected.size());

    char **block = nullptr;
    uint32_t count = 0;
    check(RIZ_TransString2Array(str.c_str(), delim.c_str(), &block, &count) == 0);
    check(count == expected.size());
    // The block is L + (n + 1) * W + 1 bytes; reading all of it lets the
    // address sanitizer catch a block that is too small.
    const size_t n = count;
    const char *area = reinterpret_cast<const char *>(block + n + 1);
    const char *end = area + str.size() + 1;
    const char *next = area;
    for (size_t k = 0; k < n; ++k) {
        check(block[k] == next);
        check(block[k] + expected[k].size() < end);
        check(memcmp(block[k], expected[k].c_str(), expected[k].size() + 1) == 0);
        next += expected[k].size() + 1;
    }
    check(block[n] == nullptr);
    for (const char *p = next; p < end; ++p)
        check(*p == '\0');
    free(block);
    return 0;
}
