// SPDX-License-Identifier: MIT
// The C++ layer against the C functions beneath it. The view predicates and
// remove_last_line_ending on a std::string apply the library's rules
// themselves, so they must answer as the C functions do for the bytes before
// a view's first NUL, NULs and bytes above 127 included, in the "C" locale
// and in two Latin-1 ones: de_DE.ISO-8859-1, whose letters differ from "C",
// and de_DE.ISO-8859-1@nbsp, where NO-BREAK SPACE (0xA0) is whitespace too
// (LOCPATH must hold both, as the fuzz build compiles them). The rest must
// hand on the C functions' results.
// Input: a flags byte, the delimiter set's length byte, the first string's
// length byte, then the delimiter bytes, the first string and the second
// string, each of which may hold any byte.
//   flags bits 0 and 1: 1 de_DE.ISO-8859-1, 2 de_DE.ISO-8859-1@nbsp, else "C"
//   flags bits 2, 3: the first, the second string as a null pointer where a
//                   call mixes a pointer with a view
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "zure_string.hpp"

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Loaded once, by way of setlocale, which (unlike newlocale) leaves nothing
// for the leak checker.
locale_t latin1 = nullptr, latin1_nbsp = nullptr;

locale_t load_locale(const char *name)
{
    if (setlocale(LC_ALL, name) == nullptr) {
        fprintf(stderr, "cxx_layer_fuzz: no %s locale; set LOCPATH to the compiled locales of the "
                        "fuzz build\n", name);
        abort();
    }
    const locale_t loaded = duplocale(LC_GLOBAL_LOCALE);
    setlocale(LC_ALL, "C");
    if (loaded == nullptr)
        abort();
    return loaded;
}

bool c_bool(int32_t answer)
{
    check(answer == 0 || answer == 1);
    return answer == 1;
}

// The predicates on views, and on a view mixed with a pointer (null or not),
// against the C functions on the bytes before the first NUL.
void check_predicates(std::string_view a, std::string_view b, bool a_null, bool b_null)
{
    const std::string a_c(a), b_c(b);  // c_str() ends at the first NUL, as the C functions read
    const char *const pa = a_c.c_str(), *const pb = b_c.c_str();
    check(kavo::is_equal(a, b) == c_bool(RIZ_IsStringEqual(pa, pb)));
    check(kavo::is_blank(a) == c_bool(RIZ_IsSpaceString(pa)));
    check(kavo::is_digits(a) == c_bool(RIZ_IsDigitString(pa)));
    check(kavo::has_prefix(a, b) == c_bool(RIZ_IsPrefixString(pa, pb)));
    check(kavo::has_suffix(a, b) == c_bool(RIZ_IsPostfixString(pa, pb)));

    const char *const qa = a_null ? nullptr : pa, *const qb = b_null ? nullptr : pb;
    check(kavo::is_equal(qa, b) == c_bool(RIZ_IsStringEqual(qa, pb)));
    check(kavo::is_equal(a, qb) == c_bool(RIZ_IsStringEqual(pa, qb)));
    check(kavo::has_prefix(qa, b) == c_bool(RIZ_IsPrefixString(qa, pb)));
    check(kavo::has_prefix(a, qb) == c_bool(RIZ_IsPrefixString(pa, qb)));
    check(kavo::has_suffix(qa, b) == c_bool(RIZ_IsPostfixString(qa, pb)));
    check(kavo::has_suffix(a, qb) == c_bool(RIZ_IsPostfixString(pa, qb)));
}

// The C string a C editor leaves in a copy of `bytes` with a terminator
// after them.
template <typename Edit>
std::string c_edited(std::string_view bytes, Edit edit)
{
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.push_back('\0');
    edit(buffer.data());
    return std::string(buffer.data());
}

void check_editors(std::string_view bytes)
{
    std::string trimmed(bytes);
    kavo::trim(trimmed);
    check(trimmed == c_edited(bytes, [](char *buffer) { check(RIZ_StringTrim(buffer) == 0); }));

    std::string without_line_ending(bytes);
    kavo::remove_last_line_ending(without_line_ending);
    check(without_line_ending == c_edited(bytes, RIZ_RemoveLastRn));

    // Every byte, NULs included; an empty string is left alone.
    std::string upper(bytes);
    kavo::to_upper(upper);
    std::vector<char> buffer(bytes.begin(), bytes.end());
    if (!buffer.empty())
        check(RIZ_StringToUpper(buffer.data(), static_cast<uint32_t>(buffer.size())) == 0);
    check(upper == std::string_view(buffer.data(), buffer.size()));
}

// The Fields read every way it can be read, against the C block.
void check_fields(const kavo::Fields &fields, char **block, uint32_t count)
{
    check(static_cast<bool>(fields) && fields.has_value());
    check(fields.size() == count && fields.empty() == (count == 0));
    check(fields.data()[count] == nullptr);
    check(fields.end() - fields.begin() == static_cast<std::ptrdiff_t>(count));
    size_t i = 0;
    for (std::string_view field : fields) {
        check(i < count && field == block[i] && fields[i] == field);
        ++i;
    }
    check(i == count);
    if (count != 0) {
        check(fields.front() == block[0] && fields.back() == block[count - 1]);
        auto reversed = std::make_reverse_iterator(fields.end());
        check(*reversed == block[count - 1]);
        check(fields.begin()[count - 1] == block[count - 1]);
    }
}

// split_all against the C split: its fields with the empty ones dropped are
// the C fields, for a string without NUL (a NUL is a byte of the view to
// split_all, the end to the C split). With a maximum of splits, the fields
// before the last are those without one, and the last is the rest.
void check_split_all(std::string_view str, const std::string &delim, char *const *block,
                     uint32_t count, size_t max)
{
    std::vector<std::string_view> all;
    for (std::string_view field : kavo::split_all(str, delim))
        all.push_back(field);
    check(!all.empty());
    if (str.find('\0') == std::string_view::npos) {
        size_t i = 0;
        for (std::string_view field : all)
            if (!field.empty())
                check(i < count && field == block[i++]);
        check(i == count);
    }
    // A copy the range keeps, named: the views below point into it.
    const auto limited = kavo::split_all(std::string(str), delim, max);
    std::vector<std::string_view> some;
    for (std::string_view field : limited)
        some.push_back(field);
    check(some.size() == std::min(all.size(), max + 1));
    for (size_t i = 0; i + 1 < some.size(); ++i)
        check(some[i] == all[i]);
    const size_t last = some.size() - 1;
    check(some[last] == str.substr(static_cast<size_t>(all[last].data() - str.data())));
}

void check_split(const std::string &str, const std::string &delim, size_t max)
{
    uint32_t c_count = 0;
    check(RIZ_GetStringFieldCount(str.c_str(), delim.c_str(), &c_count) == 0);
    check(kavo::field_count(str, delim) == c_count);
    check(kavo::field_count(str.c_str(), delim.c_str()) == c_count);

    char **block = nullptr;
    uint32_t count = 0;
    check(RIZ_TransString2Array(str.c_str(), delim.c_str(), &block, &count) == 0);
    check(count == c_count);
    check_fields(kavo::split(str, delim), block, count);
    check_fields(kavo::split(str.c_str(), delim), block, count);
    // A one-byte set, or none, as a char: '\0' names no byte.
    if (strlen(delim.c_str()) <= 1) {
        const char byte = delim.c_str()[0];
        check(kavo::field_count(str, byte) == c_count);
        check_fields(kavo::split(str, byte), block, count);
    }
    check_split_all(str, delim, block, count, max);
    free(block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    latin1 = load_locale("de_DE.ISO-8859-1");
    latin1_nbsp = load_locale("de_DE.ISO-8859-1@nbsp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const std::string_view rest(reinterpret_cast<const char *>(data) + 3, size - 3);
    const std::string_view delim_bytes = rest.substr(0, data[1] % 8);
    const std::string_view strings = rest.substr(delim_bytes.size());
    const std::string_view a = strings.substr(0, data[2]);
    const std::string_view b = strings.substr(a.size());

    const locale_t locales[] = {LC_GLOBAL_LOCALE, latin1, latin1_nbsp, LC_GLOBAL_LOCALE};
    const locale_t previous = uselocale(locales[flags & 3]);
    check_predicates(a, b, (flags & 4) != 0, (flags & 8) != 0);
    check_editors(a);
    // The whole first string, NULs included, to split_all; its maximum of
    // splits from the flags' high bits.
    check_split(std::string(a), std::string(delim_bytes), flags >> 4);
    uselocale(previous);
    return 0;
}
