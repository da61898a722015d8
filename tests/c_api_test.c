/* SPDX-License-Identifier: MIT */
/* The public header used from C (C99): every function called once. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zure_string.h"

/* The header's version is the project's, which the build passes in. */
#if !defined(KAVO_PROJECT_VERSION_MAJOR) || !defined(KAVO_PROJECT_VERSION_MINOR) || \
    !defined(KAVO_PROJECT_VERSION_PATCH)
#error "build this test with the project's version (KAVO_PROJECT_VERSION_*)"
#endif
#if KAVO_STRING_VERSION_MAJOR != KAVO_PROJECT_VERSION_MAJOR || \
    KAVO_STRING_VERSION_MINOR != KAVO_PROJECT_VERSION_MINOR || \
    KAVO_STRING_VERSION_PATCH != KAVO_PROJECT_VERSION_PATCH
#error "zure_string.h's KAVO_STRING_VERSION_* differ from the project's version"
#endif

/* Chains the C string functions over literals and one stack buffer. Each in-place edit leaves the
   text that the later checks read, so their order matters. A failed check is printed and counted
   while the run goes on, and the total decides the exit status. */
static int failures;

/* The do/while wrapper makes the macro a single statement that takes a semicolon, even under an
   unbraced if. */
#define CHECK(condition)                                                  \
    do {                                                                  \
        if (!(condition)) {                                               \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                   \
        }                                                                 \
    } while (0)

int main(void)
{
    char padded[] = "  Hello, World \r\n";
    char **fields = NULL;
    uint32_t count = 0;
    char *copy;

    CHECK(RIZ_IsStringEqual("abc", "abc") == 1);
    CHECK(RIZ_IsSpaceString(" \t") == 1);
    CHECK(RIZ_IsDigitString("2026") == 1);
    CHECK(RIZ_IsPrefixString("libkavo", "lib") == 1);
    CHECK(RIZ_IsPostfixString("libkavo.so", ".so") == 1);

    /* CR and LF go as a pair; the space before them stays for the trim. */
    RIZ_RemoveLastRn(padded);
    CHECK(strcmp(padded, "  Hello, World ") == 0);
    CHECK(RIZ_StringTrim(padded) == 0);
    CHECK(strcmp(padded, "Hello, World") == 0);
    CHECK(RIZ_StringToUpper(padded, (uint32_t)strlen(padded)) == 0);
    CHECK(strcmp(padded, "HELLO, WORLD") == 0);

    copy = RIZ_GetResourceBuffFromStr(padded);
    CHECK(copy != NULL && strcmp(copy, padded) == 0);
    free(copy);

    /* The delimiter is a set of bytes, so the adjacent comma and space form one gap: two fields,
       with no empty one between. */
    CHECK(RIZ_GetStringFieldCount(padded, ", ", &count) == 0 && count == 2);
    CHECK(RIZ_TransString2Array(padded, ", ", &fields, &count) == 0);
    CHECK(count == 2 && strcmp(fields[0], "HELLO") == 0 && strcmp(fields[1], "WORLD") == 0 &&
          fields[2] == NULL);
    /* The pointer table and the strings share one block, so this single free releases both. */
    free(fields);

    printf("c_api_test: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
