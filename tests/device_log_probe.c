/* SPDX-License-Identifier: MIT */
/*
 * Makes the library write one of its log lines, for the booted lane
 * (scripts/device_test.sh), which reads it back from the guest's journal:
 *   device_log_probe CASE [IDENT FACILITY]
 * CASE is upper_param (RIZ_StringToUpper's parameter error), fill (a
 * RIZ_GetResourceBuffFromStr whose bounded fill fails) or copy (a
 * RIZ_GetStringFieldCount whose bounded copy fails). With IDENT and
 * FACILITY (a number, as <syslog.h> gives it: 152 is LOG_LOCAL3) the
 * program calls openlog(IDENT, 0, FACILITY) first, as a device's daemon
 * would. Prints its process ID, by which the journal's lines are found.
 *
 * The bounded functions below come first in the dynamic linker's lookup
 * scope (the executable exports them), so libkavo_string.so binds to them;
 * they pass each call on to libzodade's unless the case asks them to fail.
 * The log functions are left to libkavo_log's, which hands the line to the
 * C library's syslog.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include "zodade.h"
#include "zure_string.h"

static int fail_fill;
static int fail_copy;

int memset_s(void *dest, size_t destMax, int c, size_t count)
{
    if (fail_fill)
        return ZODADE_ERANGE;
    int (*next)(void *, size_t, int, size_t) =
        (int (*)(void *, size_t, int, size_t))dlsym(RTLD_NEXT, "memset_s");
    return next == NULL ? ZODADE_EINVAL : next(dest, destMax, c, count);
}

/* The library copies with the exact format "%s" only; any other is refused
 * as the real function refuses what does not fit. */
int snprintf_s(char *dest, size_t destMax, size_t maxCount, const char *format, ...)
{
    if (fail_copy || format == NULL || strcmp(format, "%s") != 0) {
        if (dest != NULL && destMax != 0)
            dest[0] = '\0';
        return -1;
    }
    int (*next)(char *, size_t, size_t, const char *, ...) =
        (int (*)(char *, size_t, size_t, const char *, ...))dlsym(RTLD_NEXT, "snprintf_s");
    va_list args;
    va_start(args, format);
    const char *source = va_arg(args, const char *);
    va_end(args);
    return next == NULL ? -1 : next(dest, destMax, maxCount, "%s", source);
}

static int upper_param(void)
{
    return RIZ_StringToUpper(NULL, 4) == -1 ? 0 : 1;
}

static int failed_fill(void)
{
    fail_fill = 1;
    char *copy = RIZ_GetResourceBuffFromStr("device");
    fail_fill = 0;
    /* A failed fill is only logged: the copy is still made. */
    int status = copy != NULL && strcmp(copy, "device") == 0 ? 0 : 1;
    free(copy);
    return status;
}

static int failed_copy(void)
{
    uint32_t count = 0;
    fail_copy = 1;
    int answer = RIZ_GetStringFieldCount("a,b", ",", &count);
    fail_copy = 0;
    return answer == -1 ? 0 : 1;
}

static const struct {
    const char *name;
    int (*run)(void);
} cases[] = {
    {"upper_param", upper_param},
    {"fill", failed_fill},
    {"copy", failed_copy},
};

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: %s upper_param|fill|copy [IDENT FACILITY]\n", argv[0]);
        return 2;
    }
    if (argc == 4)
        openlog(argv[2], 0, atoi(argv[3]));
    printf("pid %ld\n", (long)getpid());
    fflush(stdout);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        if (strcmp(argv[1], cases[i].name) == 0) {
            int status = cases[i].run();
            if (status != 0)
                fprintf(stderr, "%s: the library did not answer as a failed call does\n", argv[1]);
            return status;
        }
    }
    fprintf(stderr, "%s: no case %s\n", argv[0], argv[1]);
    return 2;
}
