/* SPDX-License-Identifier: MIT */
#include "zodade.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

static int capacity_ok(size_t destMax)
{
    return destMax != 0 && destMax <= ZODADE_MAX_SIZE;
}

int memset_s(void *dest, size_t destMax, int c, size_t count)
{
    if (dest == NULL)
        return ZODADE_EINVAL;
    if (!capacity_ok(destMax))
        return ZODADE_ERANGE;
    if (count > destMax) {
        memset(dest, c, destMax);
        return ZODADE_ERANGE_AND_RESET;
    }
    memset(dest, c, count);
    return ZODADE_EOK;
}

static size_t smaller(size_t a, size_t b)
{
    return a < b ? a : b;
}

/* The output limit: at most maxCount characters and room for the NUL. */
static size_t output_limit(size_t destMax, size_t maxCount)
{
    return smaller(maxCount, destMax - 1);
}

/* Strings this short are copied a byte at a time: cheaper than a memchr and
 * a memcpy call. */
#define SHORT_STRING 16

static int copy_string(char *dest, size_t limit, const char *source)
{
    if (source == NULL)
        return -1;
    if (limit < SHORT_STRING) {
        /* The whole room, terminator included, in one bounded walk. */
        for (size_t i = 0; i <= limit; ++i) {
            if ((dest[i] = source[i]) == '\0')
                return (int)i;
        }
        return -1;
    }
    /* The first bytes need no bound check: they lie within the room. */
    for (size_t i = 0; i < SHORT_STRING; ++i) {
        if ((dest[i] = source[i]) == '\0')
            return (int)i;
    }
    /* memchr reads no further than the terminator (C11 7.24.5.1), and never
     * more than one byte past the limit: an over-long or unterminated
     * source is not read far. */
    const char *end = memchr(source + SHORT_STRING, '\0', limit + 1 - SHORT_STRING);
    if (end == NULL)
        return -1;
    size_t length = (size_t)(end - source);
    memcpy(dest + SHORT_STRING, source + SHORT_STRING, length + 1 - SHORT_STRING);
    return (int)length;
}

int snprintf_s(char *dest, size_t destMax, size_t maxCount, const char *format, ...)
{
    if (dest == NULL || !capacity_ok(destMax))
        return -1;
    if (format == NULL) {
        dest[0] = '\0';
        return -1;
    }
    size_t limit = output_limit(destMax, maxCount);
    int written = -1;
    va_list args;
    va_start(args, format);
    if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {
        written = copy_string(dest, limit, va_arg(args, const char *));
    } else {
        int full = vsnprintf(dest, limit + 1, format, args);
        if (full >= 0 && (size_t)full <= limit)
            written = full;
    }
    va_end(args);
    if (written < 0)
        dest[0] = '\0';
    return written;
}
