// SPDX-License-Identifier: MIT
// The byte-at-a-time scanning passes: the reference every other engine must
// agree with, and the lead and tail of their strings. Included by engine.h.
//
// Every pass works on the first `length` bytes of its string, which hold no
// NUL, and reads or writes nothing outside them. A field starts at a byte
// that is not the delimiter and either starts the string or follows the
// delimiter.
#ifndef KAVO_ENGINE_BYTES_H
#define KAVO_ENGINE_BYTES_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace kavo_scan {
namespace {

// Field starts among bytes [from, length); the byte before the string
// counts as a delimiter.
inline size_t count_starts_bytewise(const char *s, size_t from, size_t length,
                                    char delimiter) noexcept
{
    size_t fields = 0;
    if (from == 0 && length != 0) {
        fields = s[0] != delimiter ? 1 : 0;
        from = 1;
    }
    for (size_t i = from; i < length; ++i)
        fields += (s[i] != delimiter && s[i - 1] == delimiter) ? 1 : 0;
    return fields;
}

inline void cut_bytewise(char *s, size_t from, size_t length, char delimiter) noexcept
{
    for (size_t i = from; i < length; ++i)
        if (s[i] == delimiter)
            s[i] = '\0';
}

constexpr unsigned char ascii_upper(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

inline void upper_ascii_bytewise(char *s, size_t from, size_t length) noexcept
{
    for (size_t i = from; i < length; ++i)
        s[i] = static_cast<char>(ascii_upper(static_cast<unsigned char>(s[i])));
}

// Bytes before the first `alignment`-byte boundary at or after s, at most
// `length`: the word engines take these one by one, then whole aligned
// words.
inline size_t bytes_to_boundary(const char *s, size_t length, size_t alignment) noexcept
{
    const size_t misalignment = reinterpret_cast<uintptr_t>(s) % alignment;
    const size_t lead = misalignment == 0 ? 0 : alignment - misalignment;
    return lead < length ? lead : length;
}

struct BytesEngine {
    static size_t count_fields(const char *s, size_t length, char delimiter) noexcept
    {
        return count_starts_bytewise(s, 0, length, delimiter);
    }
    static void cut(char *s, size_t length, char delimiter) noexcept
    {
        cut_bytewise(s, 0, length, delimiter);
    }
    static void upper_ascii(char *s, size_t length) noexcept { upper_ascii_bytewise(s, 0, length); }
    static size_t length(const char *str) noexcept { return strlen(str); }
};

}  // namespace
}  // namespace kavo_scan

#endif
