/* SPDX-License-Identifier: MIT */
/*
 * kavo_log.h - the product's log functions.
 *
 * Each call formats one line (printf rules) and hands it to the system log
 * with vsyslog(3), under the identity, options and facility the program
 * chose with openlog(3), if any (LOG_USER if none), unless a channel names
 * a facility. The library never calls openlog or closelog itself.
 * Both functions are thread-safe, as vsyslog is.
 *
 * No line is ever sent at LOG_EMERG, which syslog daemons broadcast to every
 * terminal: a priority outside LOG_ALERT..LOG_DEBUG is logged as LOG_ERR.
 * A null format writes nothing. Both answer 0 when a line was handed to
 * syslog and -1 otherwise; callers may ignore the result.
 */
#ifndef KAVO_LOG_H
#define KAVO_LOG_H

#if defined(__GNUC__) || defined(__clang__)
#define KAVO_LOG_API __attribute__((visibility("default")))
#define KAVO_LOG_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KAVO_LOG_API
#define KAVO_LOG_PRINTF(fmt, args)
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define KAVO_LOG_NOEXCEPT noexcept
#else
#define KAVO_LOG_NOEXCEPT
#endif

/* Channels of RIZ_LogWrite. */
#define KAVO_LOG_CHANNEL_DEFAULT 0 /* the program's facility (openlog), LOG_USER by default */
/* Channels 1 to 8 map to the facilities LOG_LOCAL0 to LOG_LOCAL7; any other
 * channel is logged as channel 0. */

#ifdef __cplusplus
extern "C" {
#endif

/* One line at the syslog level given (LOG_ERR is 3), under the program's
 * facility (openlog), LOG_USER if it set none. A value that is not a level
 * from LOG_ALERT to LOG_DEBUG (LOG_EMERG, a facility, a negative number) is
 * logged as LOG_ERR. */
KAVO_LOG_API int RIZ_SysLog(int priority, const char *format, ...) KAVO_LOG_NOEXCEPT
    KAVO_LOG_PRINTF(2, 3);

/* One line on a channel (not a priority), at priority LOG_ERR: channels 1
 * to 8 on LOG_LOCAL0 to LOG_LOCAL7, any other on the program's facility. */
KAVO_LOG_API int RIZ_LogWrite(int channel, const char *format, ...) KAVO_LOG_NOEXCEPT
    KAVO_LOG_PRINTF(2, 3);

#ifdef __cplusplus
}
#endif

#endif /* KAVO_LOG_H */
