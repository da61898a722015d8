// SPDX-License-Identifier: MIT
// Peak heap bytes of one split of each benchmark input, ours and GLib's,
// counted by this executable's own allocator front end (sizes as
// malloc_usable_size reports them). Prints one JSON object.
#include <glib.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "bench_inputs.h"
#include "zure_string.h"

// These are glibc's own allocator entry points. The replacements further down forward to them,
// because a replacement that called plain malloc would call itself without end.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

namespace {

// One running total shared by the four allocator functions. It moves only while counting is set,
// so building the inputs and printing the report leave it untouched.
struct Usage {
    bool counting = false;
    size_t current = 0;
    size_t peak = 0;
} usage;

void *counted(void *block)
{
    if (block != nullptr && usage.counting) {
        usage.current += malloc_usable_size(block);
        if (usage.current > usage.peak)
            usage.peak = usage.current;
    }
    return block;
}

void uncount(void *block)
{
    // The size has to be read while the block is still live, so callers run this before they
    // release or resize it.
    if (block != nullptr && usage.counting)
        usage.current -= malloc_usable_size(block);
}

template <typename Split>
size_t peak_of(Split split)
{
    // Each measurement starts from zero, so one split's peak can't carry over into the next.
    usage = Usage{};
    usage.counting = true;
    split();
    usage.counting = false;
    return usage.peak;
}

}  // namespace

extern "C" {
void *malloc(size_t size) { return counted(__libc_malloc(size)); }
void *calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void *realloc(void *block, size_t size)
{
    uncount(block);
    return counted(__libc_realloc(block, size));
}
void free(void *block)
{
    uncount(block);
    __libc_free(block);
}
}

int main()
{
    const auto inputs = kavo_bench::split_inputs();
    printf("{");
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto &input = inputs[i];
        const size_t ours = peak_of([&] {
            char **array = nullptr;
            uint32_t count = 0;
            // Freeing inside the measured call lowers current but not peak, which moves only
            // upwards.
            if (RIZ_TransString2Array(input.text.c_str(), input.delimiters, &array, &count) == 0)
                free(array);
        });
        const size_t glib = peak_of([&] { g_strfreev(g_strsplit_set(input.text.c_str(), input.delimiters, -1)); });
        // The separator goes before every entry except the first, which keeps the object valid
        // JSON without a trailing comma.
        printf("%s\"%s\": {\"ours\": %zu, \"glib\": %zu, \"length\": %zu}", i ? ", " : "", input.name,
               ours, glib, input.text.size());
    }
    printf("}\n");
    return 0;
}
