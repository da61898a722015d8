// SPDX-License-Identifier: MIT
// Every scanning engine the CPU runs against the byte-wise reference.
// Input: a delimiter byte, a start offset (taken mod 16), then the bytes to
// scan, NULs included. The bytes are copied into a buffer of exactly their
// size at that offset, so that AddressSanitizer sees any read or write
// outside them.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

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
    if (size < 2)
        return 0;
    const char delimiter = static_cast<char>(data[0]);
    const size_t offset = data[1] % 16;
    const char *text = reinterpret_cast<const char *>(data + 2);
    const size_t length = size - 2;

    std::unique_ptr<char[]> expected(new char[length + 1]);
    memcpy(expected.get(), text, length);
    const size_t fields = kavo_scan::BytesEngine::count_fields(expected.get(), length, delimiter);
    kavo_scan::BytesEngine::cut(expected.get(), length, delimiter);
    std::unique_ptr<char[]> upper(new char[length + 1]);
    memcpy(upper.get(), text, length);
    kavo_scan::BytesEngine::upper_ascii(upper.get(), length);

    std::unique_ptr<char[]> buffer(new char[offset + length]);
    char *s = buffer.get() + offset;
    for (const kavo_scan::Engine engine : kavo_scan::kAllEngines) {
        if (!kavo_scan::engine_runs_here(engine))
            continue;
        memcpy(s, text, length);
        check(kavo_scan::with_engine(engine, [&](auto pass) {
                  return pass.count_fields(s, length, delimiter);
              }) == fields);
        kavo_scan::with_engine(engine, [&](auto pass) { pass.cut(s, length, delimiter); });
        check(memcmp(s, expected.get(), length) == 0);
        memcpy(s, text, length);
        kavo_scan::with_engine(engine, [&](auto pass) { pass.upper_ascii(s, length); });
        check(memcmp(s, upper.get(), length) == 0);
    }
    return 0;
}
