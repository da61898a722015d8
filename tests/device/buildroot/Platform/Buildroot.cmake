# SPDX-License-Identifier: MIT
# Buildroot's own system name: Linux in all but name.
include(Platform/Linux)
