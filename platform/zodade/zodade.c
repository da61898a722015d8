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

static int copy_string(char *dest, size_t limit, const char *source)
{
    if (source == NULL)
        return -1;
    /* Short strings, the common case, are copied here byte by byte, the
     * terminator included; nothing is read past limit + 1 bytes. */
    const size_t head = smaller(limit, 16);
    for (size_t i = 0; i < head; ++i) {
        if ((dest[i] = source[i]) == '\0')
            return (int)i;
    }
    /* strnlen looks at most one byte past the limit, so an over-long or
     * unterminated source is never read far. */
    size_t length = head + strnlen(source + head, limit - head + 1);
    if (length > limit)
        return -1;
    memcpy(dest + head, source + head, length - head);
    dest[length] = '\0';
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
