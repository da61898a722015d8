/* SPDX-License-Identifier: MIT */
// Helpers shared by the C++ test executables.
#ifndef KAVO_TEST_SUPPORT_H
#define KAVO_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zure_string.h"

namespace kavo_test {

// The fields strtok_r gives for `input`: the reference for count and split.
inline std::vector<std::string> strtok_fields(const std::string &input, const char *delim)
{
    std::vector<char> copy(input.begin(), input.end());
    copy.push_back('\0');
    std::vector<std::string> fields;
    char *save = nullptr;
    for (char *field = strtok_r(copy.data(), delim, &save); field != nullptr;
         field = strtok_r(nullptr, delim, &save))
        fields.emplace_back(field);
    return fields;
}

// Checks a split block byte for byte: the slots point into the string area
// at (n + 1) * W, the fields are packed there in order, slot n is null, and
// the rest of the L + 1 byte area is zero.
inline void expect_block(char **block, size_t input_length, const std::vector<std::string> &fields)
{
    const size_t n = fields.size();
    const char *area = reinterpret_cast<const char *>(block) + (n + 1) * sizeof(char *);
    std::string expected_area;
    for (size_t k = 0; k < n; ++k) {
        EXPECT_EQ(block[k], area + expected_area.size()) << "slot " << k;
        expected_area += fields[k];
        expected_area += '\0';
    }
    EXPECT_EQ(block[n], nullptr) << "table end";
    ASSERT_LE(expected_area.size(), input_length + 1);
    expected_area.resize(input_length + 1, '\0');
    EXPECT_EQ(std::string(area, input_length + 1), expected_area);
}

// A writable copy of `bytes` followed by guard bytes, so that a test sees
// every byte an editor may have touched, terminator and beyond included.
struct GuardedBuffer {
    static constexpr char kGuard = '\x5a';
    static constexpr size_t kGuardBytes = 4;

    explicit GuardedBuffer(const std::string &bytes) : data(bytes)
    {
        data.append(kGuardBytes, kGuard);
    }
    char *get() { return &data[0]; }
    std::string expected(const std::string &bytes) const
    {
        return bytes + std::string(kGuardBytes, kGuard);
    }

    std::string data;
};

}  // namespace kavo_test

#endif
