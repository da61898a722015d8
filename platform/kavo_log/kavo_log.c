/* SPDX-License-Identifier: MIT */
#include "kavo_log.h"

#include <stdarg.h>
#include <stddef.h>
#include <syslog.h>

/* LOG_EMERG is broadcast to every terminal by syslog daemons; a library has
 * no business doing that, so only LOG_ALERT..LOG_DEBUG pass unchanged. */
static int sanitized_priority(int priority)
{
    if (priority < LOG_ALERT || priority > LOG_DEBUG)
        return LOG_ERR;
    return priority;
}

/* A priority word without facility bits takes the facility the program
 * gave openlog(3), LOG_USER if it gave none (syslog(3)): the program, not
 * the library, decides where its lines go. Only a channel of 1 to 8 names
 * a facility of its own. */
static int channel_facility(int channel)
{
    static const int local_facilities[] = {LOG_LOCAL0, LOG_LOCAL1, LOG_LOCAL2, LOG_LOCAL3,
                                           LOG_LOCAL4, LOG_LOCAL5, LOG_LOCAL6, LOG_LOCAL7};
    if (channel >= 1 && channel <= 8)
        return local_facilities[channel - 1];
    return 0;
}

/* The format comes from the callers' own printf-style arguments, which the
 * header's attribute lets the compiler check where they are written. */
__attribute__((format(printf, 2, 0))) static int write_line(int facility_and_priority,
                                                             const char *format, va_list args)
{
    if (format == NULL)
        return -1;
    vsyslog(facility_and_priority, format, args);
    return 0;
}

int RIZ_SysLog(int priority, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int result = write_line(sanitized_priority(priority), format, args);
    va_end(args);
    return result;
}

int RIZ_LogWrite(int channel, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int result = write_line(channel_facility(channel) | LOG_ERR, format, args);
    va_end(args);
    return result;
}
