# SPDX-License-Identifier: MIT
SUMMARY = "Stand-in for the platform's bounded memory and string library"
DESCRIPTION = "libzodade.so, zodade.h and zodade.pc as the platform has \
them: memset_s and snprintf_s. For boards without the platform's own \
zodade recipe, which is preferred wherever a layer has it."

PROVIDES = "zodade"
KAVO_STANDIN = "zodade"

require kavo-platform-standin.inc
