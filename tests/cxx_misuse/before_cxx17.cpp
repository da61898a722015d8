// SPDX-License-Identifier: MIT
// Compiled as C++14: the header must stop with the one error that names the
// standard it needs, before any error of its own body.
#include <zure_string.hpp>

int main()
{
    return 0;
}
