// SPDX-License-Identifier: MIT
// Prints the scanning engine the library picks on this CPU, the pointer
// width and the byte order, for the architecture table of scripts/test.sh:
//     neon 64 little-endian
#include <cstdio>

#include "engine.h"

int main()
{
    const bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    printf("%s %zu %s\n", kavo_scan::engine_name(kavo_scan::fastest_engine()), 8 * sizeof(void *),
           little ? "little-endian" : "big-endian");
    return 0;
}
