/* SPDX-License-Identifier: MIT */
/*
 * zodade.h - bounded memory and string functions.
 *
 * Every function takes the capacity of its destination and never writes past
 * it. Capacities of 0 or above ZODADE_MAX_SIZE are refused as corrupt.
 * All functions are reentrant and keep no state.
 */
#ifndef ZODADE_H
#define ZODADE_H

#include <stddef.h>

#if defined(__GNUC__) || defined(__clang__)
#define ZODADE_API __attribute__((visibility("default")))
#define ZODADE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ZODADE_API
#define ZODADE_PRINTF(fmt, args)
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define ZODADE_NOEXCEPT noexcept
#else
#define ZODADE_NOEXCEPT
#endif

/* The largest capacity accepted, the same on 32- and 64-bit targets. */
#define ZODADE_MAX_SIZE ((size_t)0x7FFFFFFF)

/* Status codes of memset_s. */
#define ZODADE_EOK 0
#define ZODADE_EINVAL 22          /* dest is null */
#define ZODADE_ERANGE 34          /* destMax is 0 or above ZODADE_MAX_SIZE */
#define ZODADE_ERANGE_AND_RESET 162 /* count > destMax: destMax bytes were filled */

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Fills count bytes of dest, whose capacity is destMax, with (unsigned char)c.
 * Answers ZODADE_EOK on success. Otherwise a nonzero code and no byte past
 * destMax is written: ZODADE_EINVAL for a null dest, ZODADE_ERANGE for a
 * destMax of 0 or above ZODADE_MAX_SIZE (nothing written), and
 * ZODADE_ERANGE_AND_RESET for count > destMax (the destMax bytes are filled).
 */
ZODADE_API int memset_s(void *dest, size_t destMax, int c, size_t count) ZODADE_NOEXCEPT;

/*
 * printf into dest, whose capacity is destMax, writing at most maxCount
 * characters and a terminating NUL. Takes any format vsnprintf(3) takes; the
 * exact format "%s" copies its argument directly, without the printf
 * machinery. Answers the number of characters written.
 *
 * Answers -1 when dest or format is null, destMax is 0 or above
 * ZODADE_MAX_SIZE, the "%s" argument is null, or the output does not fit
 * (longer than maxCount, or than destMax - 1). Then dest holds "" wherever
 * dest and destMax allow a byte to be written. With maxCount 0 the output
 * fits only if it is empty: "" is written and 0 answered.
 */
ZODADE_API int snprintf_s(char *dest, size_t destMax, size_t maxCount, const char *format, ...)
    ZODADE_NOEXCEPT ZODADE_PRINTF(4, 5);

#ifdef __cplusplus
}
#endif

#endif /* ZODADE_H */
