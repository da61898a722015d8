/* SPDX-License-Identifier: MIT */
/*
 * A configuration line read from a device, cleaned up and split into
 * key=value fields with libkavo_string.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zure_string.h"

int main(void)
{
    char line[] = "  mode=eco; level=07 ;; name=pump-2\r\n";
    char **fields = NULL;
    uint32_t count = 0;

    /* In-place editors: drop the line ending, trim the padding. */
    RIZ_RemoveLastRn(line);
    if (RIZ_StringTrim(line) != 0)
        return 1;
    printf("line:    '%s'\n", line);

    /* Copy and split: one block holds the table and every field. */
    if (RIZ_TransString2Array(line, ";", &fields, &count) != 0) {
        fprintf(stderr, "split failed\n");
        return 1;
    }
    printf("fields:  %u\n", (unsigned)count);
    for (uint32_t i = 0; i < count; ++i) {
        char *field = RIZ_GetResourceBuffFromStr(fields[i]);
        if (field == NULL)
            break;
        RIZ_StringTrim(field);
        char *value = strchr(field, '=');
        /* Predicates: classify each value. */
        if (value != NULL && RIZ_IsDigitString(value + 1)) {
            printf("  %-18s a number\n", field);
        } else if (RIZ_IsPrefixString(field, "name=")) {
            RIZ_StringToUpper(field + 5, (uint32_t)strlen(field + 5));
            printf("  %-18s a name, upper-cased\n", field);
        } else {
            printf("  %-18s text%s\n", field,
                   RIZ_IsPostfixString(field, "eco") ? ", economical" : "");
        }
        free(field);
    }
    free(fields); /* the one free that releases the whole split */
    return 0;
}
