/* SPDX-License-Identifier: MIT */
/*
 * zure_string.h - string tests, in-place editors, copy and split for C.
 *
 * Every function is reentrant: it keeps no state, starts no thread and may be
 * called from any number of threads at once, as long as no other thread
 * changes a string or buffer while a call reads or writes it.
 *
 * Character classes (whitespace, digit, letter) and upper-casing follow the
 * calling thread's current locale (see uselocale(3)); the library never sets
 * a locale. In the "C" locale no byte from 0x80 to 0xFF is in any class.
 *
 * Predicates answer exactly 1 (true) or 0 (false). Status functions answer 0
 * for success and -1 for failure. Output parameters are written only on
 * success. Memory handed to the caller comes from malloc and is released
 * with one free.
 */
#ifndef ZURE_STRING_H
#define ZURE_STRING_H

#include <stdint.h>

/* The version of the library this header belongs to. Programs that need a
 * later addition test it at compile time, e.g.
 * #if KAVO_STRING_VERSION_MAJOR > 1 || \
 *     (KAVO_STRING_VERSION_MAJOR == 1 && KAVO_STRING_VERSION_MINOR >= 1) */
#define KAVO_STRING_VERSION_MAJOR 1
#define KAVO_STRING_VERSION_MINOR 4
#define KAVO_STRING_VERSION_PATCH 1

#if defined(__GNUC__) || defined(__clang__)
#define RIZ_API __attribute__((visibility("default")))
#else
#define RIZ_API
#endif

/* The library is written in C++ and never lets an exception escape. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define RIZ_NOEXCEPT noexcept
#else
#define RIZ_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Predicates: read only, never allocate, never log. ---- */

/* 1 if s1 and s2 are both non-null and byte-for-byte identical ("" equals
 * ""); 0 otherwise, including when either is null. */
RIZ_API int32_t RIZ_IsStringEqual(const char *s1, const char *s2) RIZ_NOEXCEPT;

/* 1 if str is blank: null, empty, or whitespace only; else 0. */
RIZ_API int32_t RIZ_IsSpaceString(const char *str) RIZ_NOEXCEPT;

/* 1 if str is non-null, non-empty and holds decimal digits only (no sign,
 * point or surrounding space); else 0. */
RIZ_API int32_t RIZ_IsDigitString(const char *str) RIZ_NOEXCEPT;

/* 1 if neither str nor postfix is blank and str ends with postfix (a string
 * is its own postfix); else 0. A whitespace-only postfix never matches. */
RIZ_API int32_t RIZ_IsPostfixString(const char *str, const char *postfix) RIZ_NOEXCEPT;

/* 1 if neither str nor prefix is blank and str begins with prefix (a string
 * is its own prefix); else 0. A whitespace-only prefix never matches. */
RIZ_API int32_t RIZ_IsPrefixString(const char *str, const char *prefix) RIZ_NOEXCEPT;

/* ---- In-place editors: change the caller's buffer, never allocate. ---- */

/* Strips leading and trailing whitespace by moving the kept bytes to the
 * start of str and writing a new terminator; bytes after it keep their old
 * values. A blank string becomes "". 0 when done; -1 if str is null. */
RIZ_API int32_t RIZ_StringTrim(char *str) RIZ_NOEXCEPT;

/* Upper-cases the letters among exactly len bytes of str, NUL bytes
 * included; str must hold at least len bytes. 0 when done; -1 if str is
 * null or len is 0, which is logged once and leaves the buffer untouched. */
RIZ_API int32_t RIZ_StringToUpper(char *str, uint32_t len) RIZ_NOEXCEPT;

/* Drops one trailing line ending: a final CR LF pair, or else one final LF
 * or CR. Strings of length 0 or 1 are left alone, and for length 2 only the
 * last byte is looked at, so "\r\n" becomes "\r". A null str is ignored. */
RIZ_API void RIZ_RemoveLastRn(char *str) RIZ_NOEXCEPT;

/* ---- Copy, count and split: allocate with malloc. ---- */

/* The bounded copy these functions make of str (libzodade's snprintf_s) has
 * a capacity limit of its own; a string it refuses to copy cannot be copied,
 * counted or split, and the call fails after logging the refusal. The empty
 * string is never refused: it is always copied, counted and split. */

/* A malloc copy of str (length + 1 bytes) that the caller frees. Null if the
 * allocation failed, the bounded copy of a non-empty str failed, or str is
 * null. */
RIZ_API char *RIZ_GetResourceBuffFromStr(const char *str) RIZ_NOEXCEPT;

/* Stores in *count the number of fields of str: the non-empty runs of bytes
 * not in delim, exactly as strtok_r(3) returns them. str is not changed.
 * 0 on success; -1 for a null argument, a failed allocation, a failed copy
 * of a non-empty str, or more fields than a uint32_t holds, with *count
 * untouched. */
RIZ_API int32_t RIZ_GetStringFieldCount(const char *str, const char *delim,
                                        uint32_t *count) RIZ_NOEXCEPT;

/* Splits str into its fields (as RIZ_GetStringFieldCount counts them). On
 * success stores in *array a null-terminated table of *count field strings
 * and answers 0. Table and strings live in one malloc block: the caller
 * releases everything with one free(*array) and never frees a field. A
 * string without fields still yields a block (holding just the null slot)
 * that must be freed. -1 for a null argument, a failed allocation, or a
 * failed copy of a non-empty str or of a field, with *array and *count
 * untouched and nothing left allocated. */
RIZ_API int32_t RIZ_TransString2Array(const char *str, const char *delim, char ***array,
                                      uint32_t *count) RIZ_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZURE_STRING_H */
