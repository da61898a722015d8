/* SPDX-License-Identifier: MIT */
/* A program built against an installed libkavo_string. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zure_string.h>

/* Cleans a line in place, splits it at semicolons and exits with 0 only if the fields and the line
   are as expected. */
int main(void)
{
    char line[] = "  x;yy;;zzz \n";
    char **fields;
    uint32_t count;

    RIZ_RemoveLastRn(line);
    RIZ_StringTrim(line);
    if (RIZ_TransString2Array(line, ";", &fields, &count) != 0)
        return 1;
    /* The double semicolon yields no empty field, so "zzz" sits at index 2. */
    int ok = count == 3 && strcmp(fields[0], "x") == 0 && strcmp(fields[2], "zzz") == 0 &&
             fields[3] == NULL && RIZ_IsPostfixString(line, "zzz") == 1;
    free(fields);
    puts(ok ? "consumer: ok" : "consumer: wrong answers");
    return ok ? 0 : 1;
}
