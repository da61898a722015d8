# SPDX-License-Identifier: MIT
SUMMARY = "Stand-in for the platform's log library"
DESCRIPTION = "libkavo_log.so, kavo_log.h and kavo_log.pc as the platform \
has them: RIZ_SysLog and RIZ_LogWrite, writing to syslog. For boards \
without the platform's own kavo-log recipe, which is preferred wherever a \
layer has it."

PROVIDES = "kavo-log"
KAVO_STANDIN = "kavo_log"

require kavo-platform-standin.inc
