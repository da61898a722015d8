// SPDX-License-Identifier: MIT
// Trim, upper-case and line-ending removal against small models, over the
// whole buffer: bytes after a new terminator must keep their values.
// Input: the raw bytes; the upper-casing sees all of them, NULs included.
#include <ctype.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "zure_string.h"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

std::string model_trim(std::string buffer)
{
    const size_t length = strlen(buffer.c_str());
    size_t first = 0;
    while (first < length && space(buffer[first]))
        ++first;
    if (first == length) {
        buffer[0] = '\0';
        return buffer;
    }
    size_t last = length - 1;
    while (space(buffer[last]))
        --last;
    const std::string kept = buffer.substr(first, last - first + 1);
    buffer.replace(0, kept.size(), kept);
    buffer[kept.size()] = '\0';
    return buffer;
}

std::string model_upper(std::string buffer)
{
    for (char &c : buffer)
        if (isalpha(static_cast<unsigned char>(c)))
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return buffer;
}

bool line_end(char c) { return c == '\n' || c == '\r'; }

std::string model_remove_last_rn(std::string buffer)
{
    const size_t length = strlen(buffer.c_str());
    if (length == 2 && line_end(buffer[1]))
        buffer[1] = '\0';
    else if (length > 2 && buffer[length - 2] == '\r' && buffer[length - 1] == '\n')
        buffer[length - 2] = buffer[length - 1] = '\0';
    else if (length > 2 && line_end(buffer[length - 1]))
        buffer[length - 1] = '\0';
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The buffer always ends in a NUL, so the string editors stay inside it.
    const std::string input = std::string(reinterpret_cast<const char *>(data), size) + '\0';

    std::string trimmed = input;
    check(RIZ_StringTrim(&trimmed[0]) == 0);
    check(trimmed == model_trim(input));

    std::string upper = input;
    check(RIZ_StringToUpper(&upper[0], static_cast<uint32_t>(size)) == (size == 0 ? -1 : 0));
    check(upper == (size == 0 ? input : model_upper(input.substr(0, size)) + '\0'));

    std::string removed = input;
    RIZ_RemoveLastRn(&removed[0]);
    check(removed == model_remove_last_rn(input));
    return 0;
}
