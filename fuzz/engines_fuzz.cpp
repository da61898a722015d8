// SPDX-License-Identifier: MIT
// Every scanning engine the CPU runs against the byte-wise reference.
// Input: the size of the delimiter set, a start offset (taken mod 16), the
// set's bytes (a NUL among them ends the set early), then the bytes to
// scan, NULs included. The bytes are copied into a buffer of exactly their
// size at that offset, so that AddressSanitizer sees any read or write
// outside them.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "engine.h"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size - 2 < data[0])
        return 0;
    const size_t set_size = data[0];
    const size_t offset = data[1] % 16;
    const std::string delim(reinterpret_cast<const char *>(data + 2), set_size);
    const char *text = reinterpret_cast<const char *>(data + 2 + set_size);
    const size_t length = size - 2 - set_size;

    // The reference takes a table made here, apart from DelimiterBytes.
    unsigned char member[256] = {};
    for (const char *p = delim.c_str(); *p != '\0'; ++p)
        member[static_cast<unsigned char>(*p)] = 1;
    const kavo_scan::Table table{member};
    const kavo_scan::DelimiterBytes members(delim.c_str());

    std::unique_ptr<char[]> expected(new char[length + 1]);
    memcpy(expected.get(), text, length);
    const size_t fields = kavo_scan::BytesEngine::count_fields(expected.get(), length, table);
    kavo_scan::BytesEngine::cut(expected.get(), length, table);
    std::unique_ptr<char[]> upper(new char[length + 1]);
    memcpy(upper.get(), text, length);
    kavo_scan::BytesEngine::upper_ascii(upper.get(), length);

    std::unique_ptr<char[]> buffer(new char[offset + length]);
    char *s = buffer.get() + offset;
    for (const kavo_scan::Engine engine : kavo_scan::kAllEngines) {
        if (!kavo_scan::engine_runs_here(engine))
            continue;
        const kavo_scan::SetMethod method = kavo_scan::set_method(engine, members);
        memcpy(s, text, length);
        check(kavo_scan::with_set(engine, method, members, [&](auto pass, const auto &set) {
                  return pass.count_fields(s, length, set);
              }) == fields);
        kavo_scan::with_set(engine, method, members,
                            [&](auto pass, const auto &set) { pass.cut(s, length, set); });
        check(memcmp(s, expected.get(), length) == 0);
        memcpy(s, text, length);
        kavo_scan::with_engine(engine, [&](auto pass) { pass.upper_ascii(s, length); });
        check(memcmp(s, upper.get(), length) == 0);
    }
    return 0;
}
