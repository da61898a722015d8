// SPDX-License-Identifier: MIT
// zure_string.hpp - the string library of zure_string.h for C++17: bool
// answers, owning results, std::string and std::string_view arguments.
//
// Header only: every function is inline and answers as the C function
// beside it below, adding no allocation and no pass over the string that the
// answer does not need. Most call that function; the view predicates and
// remove_last_line_ending on a std::string apply its rule themselves, where
// calling it would cost a copy or a second pass. Nothing here throws, uses
// RTTI or is exported; the header builds with -fno-exceptions -fno-rtti.
//
//   kavo::                    C function
//   is_equal(a, b)            RIZ_IsStringEqual
//   is_blank(str)             RIZ_IsSpaceString
//   is_digits(str)            RIZ_IsDigitString
//   has_prefix(str, prefix)   RIZ_IsPrefixString
//   has_suffix(str, suffix)   RIZ_IsPostfixString
//   trim(str)                 RIZ_StringTrim
//   to_upper(str[, len])      RIZ_StringToUpper
//   remove_last_line_ending   RIZ_RemoveLastRn
//   copy(str)                 RIZ_GetResourceBuffFromStr
//   field_count(str, delim)   RIZ_GetStringFieldCount
//   split(str, delim)         RIZ_TransString2Array
//
// Arguments. Each string parameter of the functions that only read takes a
// const char * or a const std::string &, in any mix. A std::string goes to
// the C function as its c_str(), so, like a C string, it ends at its first
// NUL byte. A null pointer gets the C function's answer, whatever the other
// argument is. The delimiter of field_count and split may also be a char:
// the one byte it names ('\0' names none, as no byte of a C string is NUL).
// An integer, NULL or 0 among them, is refused at compile time, with a
// message that says to write a char or a string.
//
// Views. The predicates also take std::string_view and answer on the view's
// own bytes, copying nothing: exactly what the C function answers for the
// bytes before the view's first NUL (the whole view when it holds none).
// They classify bytes as the library does, each as an unsigned char in the
// calling thread's locale. A view is never null: an empty view, even one
// whose data() is null, is "". When a view meets a pointer in one call the
// pointer becomes a view, unless it is null: then the call answers what the
// C function answers for the null pointer. copy, field_count and split
// refuse a view at compile time, with a message that names the argument
// refused (the string or the delimiter) and says to wrap it in std::string:
// their C functions read up to a terminator, which a view does not have.
// A heap copy made quietly on every call would hide its cost, and a stack
// buffer would fail views longer than itself; std::string(view) at the call
// site shows the copy (the library copies the string once more itself).
//
// Editors. trim and remove_last_line_ending edit a std::string as the C
// functions edit its c_str() and leave it holding the C string they produce:
// an embedded NUL and every byte after it are dropped, as the C string ends
// before them. to_upper edits all size() bytes, NULs included, as
// RIZ_StringToUpper takes a length; an empty std::string has nothing to
// upper-case and is not passed on (the C function would log a zero length as
// an error). The std::string forms cannot fail and return nothing; the char *
// forms return what the C function returns, status as a bool.
//
// Split. kavo::split answers a kavo::Fields, the owner of the block, and
// the Fields tests true when the split succeeded. The C function gives no
// reason for a failure beyond -1 (the library logs what it can), so "the
// fields or not" says all there is: a failed split owns no block and is
// false and empty, a string without fields is a split that succeeded, true
// and empty. Returned by value, the Fields lives as long as the loop in
// `for (std::string_view f : kavo::split(line, ":"))`. A named Fields also
// answers *fields, fields->, value() and has_value(), so that code written
// for an optional result reads the same, and fails as that code expects:
// value() on a failed split prints a line naming the call on stderr and
// aborts in every build, * and -> do under the checks below. Its iterators
// are random access to C++20's concepts (iterator_concept) and input
// iterators to the legacy algorithms (iterator_category), as a field read
// is a std::string_view, a value and not a reference; std::prev and a
// negative std::advance need a bidirectional category, so step back with
// --it or it - n. On the temporary a call returns,
// those and begin(), end(), cbegin(), cend(), front(), back(), operator[]
// and data() are deleted: whatever they gave would point into a block freed
// at the end of the statement. On a named Fields they carry clang's
// lifetimebound, so that clang warns where one outlives the Fields in a way
// one statement shows, such as a field of a local Fields returned.
//
// Checks. In every build, whatever mode the standard library is in,
// Fields::front, back and operator[] check their preconditions, and * and ->
// that the split succeeded; a failed one prints a line naming the call on
// stderr and aborts. KAVO_ASSERTIONS=0 leaves them out; then those
// accessors read the table as they are asked to. The checks cost a compare
// and a branch per read; a range-for reads through the iterators, which are
// never checked.
//
// Needs C++17 (std::string_view, std::optional, inline variables); C and
// older C++ use zure_string.h.
#ifndef ZURE_STRING_HPP
#define ZURE_STRING_HPP

// MSVC keeps __cplusplus at 199711L unless /Zc:__cplusplus is given.
#if defined(_MSVC_LANG) ? _MSVC_LANG < 201703L : __cplusplus < 201703L
#error "zure_string.hpp needs C++17 or later (-std=c++17); from C or older C++ include zure_string.h"
#else

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zure_string.h"

// Whether the accessors check their preconditions: in every build, unless
// KAVO_ASSERTIONS is 0. The standard library's own modes do not decide, so
// that a program's reads of a Fields are checked the same way wherever it is
// built.
#if !defined(KAVO_ASSERTIONS)
#define KAVO_DETAIL_CHECKED 1
// 0 turns them off; 1, or defined as nothing (1 - - 1), on.
#elif (1 - KAVO_ASSERTIONS - 1) != 0
#define KAVO_DETAIL_CHECKED 1
#endif

// A precondition of an accessor. Without the checks neither it nor the
// failure is evaluated, so the accessor compiles to its read alone.
#ifdef KAVO_DETAIL_CHECKED
#define KAVO_DETAIL_EXPECT(holds, failed) ((holds) ? static_cast<void>(0) : (failed))
#else
#define KAVO_DETAIL_EXPECT(holds, failed) static_cast<void>(0)
#endif

// What a Fields hands out (a field, an iterator, the table, the Fields
// itself) lives no longer than the Fields: clang's lifetimebound lets clang
// see it. Spelled only where the compiler knows it, as others may warn about
// an attribute they do not know; undefined at the end of the header.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define KAVO_DETAIL_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef KAVO_DETAIL_LIFETIMEBOUND
#define KAVO_DETAIL_LIFETIMEBOUND
#endif

// A checked accessor is a read, a compare and a branch to a report kept out
// of line, off the hot path. At -Os the compare alone tips GCC into calling
// the accessor rather than inlining it, which costs a read five times what
// the check does (bench/README.md), so the accessors are always inlined.
#if defined(__GNUC__)
#define KAVO_DETAIL_COLD __attribute__((noinline, cold))
#define KAVO_DETAIL_INLINE __attribute__((always_inline))
#else
#define KAVO_DETAIL_COLD
#define KAVO_DETAIL_INLINE
#endif

namespace kavo {

namespace detail {

inline const char *c_str(const char *str) noexcept
{
    return str;
}

inline const char *c_str(const std::string &str) noexcept
{
    return str.c_str();
}

// Well-formed when every type is one the C functions can take as it is: a
// const char * (or an array, or nullptr) or a std::string. A std::string_view
// is not: its constructor of std::string is explicit.
template <typename... Strings>
using if_c_strings = std::void_t<decltype(c_str(std::declval<const Strings &>()))...>;

template <typename String, typename = void>
constexpr bool is_c_string = false;
template <typename String>
constexpr bool is_c_string<String, if_c_strings<String>> = true;

// A string the C functions cannot take as it is, but a view of it can be
// made: a std::string_view, or a type that converts to one.
template <typename String>
constexpr bool is_view =
    std::is_convertible_v<const String &, std::string_view> && !is_c_string<String>;

// Well-formed when every type is a C string or a view, and one is a view:
// the predicates then read views, and copy refuses with a message rather
// than leave the reader a failed overload set to decode.
template <typename... Strings>
using if_view_among = std::enable_if_t<((is_c_string<Strings> || is_view<Strings>) && ...) &&
                                       (is_view<Strings> || ...)>;

// Well-formed for the arguments of field_count and split when one of them
// is a view, which the call refuses with a message naming it; the delimiter
// may be a char.
template <typename Str, typename Delim>
using if_view_argument = std::enable_if_t<
    (is_c_string<Str> || is_view<Str>) &&
    (is_c_string<Delim> || is_view<Delim> || std::is_same_v<Delim, char>) &&
    (is_view<Str> || is_view<Delim>)>;

// Exactly a char: an integer, NULL among them, is no delimiter.
template <typename Delim>
using if_char = std::enable_if_t<std::is_same_v<Delim, char>>;

// Exactly an integer other than char: NULL, 0 and 59 are no delimiter, and
// calls given one are refused with a message saying what to write.
template <typename Delim>
using if_integer =
    std::enable_if_t<std::is_integral_v<Delim> && !std::is_same_v<Delim, char>>;

// False, but only once the template it appears in is instantiated.
template <typename...>
constexpr bool always_false = false;

// The bytes a C function sees of a view: those before its first NUL.
inline std::string_view before_nul(std::string_view view) noexcept
{
    const std::size_t nul = view.find('\0');
    return nul == std::string_view::npos ? view : std::string_view(view.data(), nul);
}

// An argument of a predicate that reads views, as a view of its bytes;
// nothing for a null pointer, which the C functions take as no string, and
// which a view cannot stand for. A pointer, an array or nullptr takes the
// first overload, a std::string or a view the second.
inline std::optional<std::string_view> view_of(const char *str) noexcept
{
    if (str == nullptr)
        return std::nullopt;
    return std::string_view(str);
}

inline std::optional<std::string_view> view_of(std::string_view str) noexcept
{
    return str;
}

// As the library classifies: the byte as an unsigned char, in the calling
// thread's locale.
inline bool is_space(char byte) noexcept
{
    return std::isspace(static_cast<unsigned char>(byte)) != 0;
}

// Decimal digits are '0' to '9' in every locale (ISO C 7.4.1.5).
inline bool is_digit(char byte) noexcept
{
    return byte >= '0' && byte <= '9';
}

inline bool starts_with(std::string_view str, std::string_view affix) noexcept
{
    return str.size() >= affix.size() &&
           std::char_traits<char>::compare(str.data(), affix.data(), affix.size()) == 0;
}

inline bool ends_with(std::string_view str, std::string_view affix) noexcept
{
    return str.size() >= affix.size() &&
           std::char_traits<char>::compare(str.data() + (str.size() - affix.size()), affix.data(),
                                           affix.size()) == 0;
}

// How many bytes RIZ_RemoveLastRn removes from a C string of `length` bytes.
inline std::size_t line_ending_length(const char *str, std::size_t length) noexcept
{
    if (length < 2)
        return 0;
    const char last = str[length - 1];
    if (last != '\n' && last != '\r')
        return 0;
    // Two bytes are looked at only in strings longer than two.
    return length > 2 && last == '\n' && str[length - 2] == '\r' ? 2 : 1;
}

// A failed check ends the program as the standard library's do: one line on
// stderr naming the call, then abort, which needs no exceptions. Whether
// the line was written changes nothing: the program ends either way.
[[noreturn]] KAVO_DETAIL_COLD inline void split_failed(const char *accessor) noexcept
{
    static_cast<void>(std::fprintf(stderr, "kavo::Fields::%s: the split failed\n", accessor));
    std::abort();
}

#ifdef KAVO_DETAIL_CHECKED
[[noreturn]] KAVO_DETAIL_COLD inline void fields_empty(const char *accessor) noexcept
{
    static_cast<void>(std::fprintf(stderr, "kavo::Fields::%s: the result is empty\n", accessor));
    std::abort();
}

[[noreturn]] KAVO_DETAIL_COLD inline void field_out_of_range(std::size_t i, std::size_t size) noexcept
{
    static_cast<void>(std::fprintf(
        stderr, "kavo::Fields::operator[](%zu): the result has %zu fields\n", i, size));
    std::abort();
}
#endif

}  // namespace detail

// ---- Predicates ----

template <typename A, typename B, typename = detail::if_c_strings<A, B>>
[[nodiscard]] bool is_equal(const A &a, const B &b) noexcept
{
    return RIZ_IsStringEqual(detail::c_str(a), detail::c_str(b)) == 1;
}

// RIZ_IsStringEqual answers 0 when either string is null.
template <typename A, typename B, typename = detail::if_view_among<A, B>, typename = void>
[[nodiscard]] bool is_equal(const A &a, const B &b) noexcept
{
    const std::optional<std::string_view> first = detail::view_of(a), second = detail::view_of(b);
    return first && second && detail::before_nul(*first) == detail::before_nul(*second);
}

[[nodiscard]] inline bool is_blank(const char *str) noexcept
{
    return RIZ_IsSpaceString(str) == 1;
}

[[nodiscard]] inline bool is_blank(const std::string &str) noexcept
{
    return RIZ_IsSpaceString(str.c_str()) == 1;
}

[[nodiscard]] inline bool is_blank(std::string_view str) noexcept
{
    for (const char byte : str) {
        if (byte == '\0')
            return true;
        if (!detail::is_space(byte))
            return false;
    }
    return true;
}

[[nodiscard]] inline bool is_digits(const char *str) noexcept
{
    return RIZ_IsDigitString(str) == 1;
}

[[nodiscard]] inline bool is_digits(const std::string &str) noexcept
{
    return RIZ_IsDigitString(str.c_str()) == 1;
}

[[nodiscard]] inline bool is_digits(std::string_view str) noexcept
{
    if (str.empty() || str.front() == '\0')
        return false;
    for (const char byte : str) {
        if (byte == '\0')
            return true;
        if (!detail::is_digit(byte))
            return false;
    }
    return true;
}

template <typename Str, typename Prefix, typename = detail::if_c_strings<Str, Prefix>>
[[nodiscard]] bool has_prefix(const Str &str, const Prefix &prefix) noexcept
{
    return RIZ_IsPrefixString(detail::c_str(str), detail::c_str(prefix)) == 1;
}

template <typename Str, typename Prefix, typename = detail::if_view_among<Str, Prefix>,
          typename = void>
[[nodiscard]] bool has_prefix(const Str &str, const Prefix &prefix) noexcept
{
    // A null string or prefix is blank, and a blank one matches nothing.
    const std::optional<std::string_view> bytes = detail::view_of(str);
    const std::optional<std::string_view> affix = detail::view_of(prefix);
    if (!bytes || !affix)
        return false;
    // A prefix without NUL matches only bytes before str's first NUL, and
    // str holding a prefix that is not blank is not blank either.
    const std::string_view wanted = detail::before_nul(*affix);
    return !is_blank(wanted) && detail::starts_with(*bytes, wanted);
}

template <typename Str, typename Suffix, typename = detail::if_c_strings<Str, Suffix>>
[[nodiscard]] bool has_suffix(const Str &str, const Suffix &suffix) noexcept
{
    return RIZ_IsPostfixString(detail::c_str(str), detail::c_str(suffix)) == 1;
}

template <typename Str, typename Suffix, typename = detail::if_view_among<Str, Suffix>,
          typename = void>
[[nodiscard]] bool has_suffix(const Str &str, const Suffix &suffix) noexcept
{
    // A null string or suffix is blank, and a blank one matches nothing.
    const std::optional<std::string_view> bytes = detail::view_of(str);
    const std::optional<std::string_view> affix = detail::view_of(suffix);
    if (!bytes || !affix)
        return false;
    // str holding a suffix that is not blank is not blank either.
    const std::string_view wanted = detail::before_nul(*affix);
    return !is_blank(wanted) && detail::ends_with(detail::before_nul(*bytes), wanted);
}

// ---- In-place editors ----

// False when str is null.
inline bool trim(char *str) noexcept
{
    return RIZ_StringTrim(str) == 0;
}

inline void trim(std::string &str) noexcept
{
    RIZ_StringTrim(str.data());
    // The C function reports no length; its terminator marks the new end.
    str.resize(std::char_traits<char>::length(str.data()));
}

// False when str is null or len is 0, which the library logs.
inline bool to_upper(char *str, uint32_t len) noexcept
{
    return RIZ_StringToUpper(str, len) == 0;
}

inline void to_upper(std::string &str) noexcept
{
    // A call takes at most UINT32_MAX bytes; case mapping is byte by byte,
    // so longer strings go in pieces.
    constexpr std::size_t kMaxPiece = std::numeric_limits<uint32_t>::max();
    char *rest = str.data();
    for (std::size_t left = str.size(); left != 0;) {
        const std::size_t piece = left < kMaxPiece ? left : kMaxPiece;
        RIZ_StringToUpper(rest, static_cast<uint32_t>(piece));
        rest += piece;
        left -= piece;
    }
}

inline void remove_last_line_ending(char *str) noexcept
{
    RIZ_RemoveLastRn(str);
}

inline void remove_last_line_ending(std::string &str) noexcept
{
    // RIZ_RemoveLastRn reports no length, so calling it would take a second
    // pass to find the new end. Its rule needs only the C string's length:
    // measured once here, that is the one pass the C function makes itself.
    const std::size_t length = std::char_traits<char>::length(str.c_str());
    str.resize(length - detail::line_ending_length(str.data(), length));
}

// ---- Copy, count and split ----

// Releases memory the library allocated. Stateless, so a unique_ptr with it
// is the size of a pointer.
struct free_deleter {
    void operator()(void *block) const noexcept { std::free(block); }
};

static_assert(sizeof(std::unique_ptr<char, free_deleter>) == sizeof(char *),
              "free_deleter must add nothing to the pointer");

// Null when the C function returns null: str null, or the copy failed.
[[nodiscard]] inline std::unique_ptr<char, free_deleter> copy(const char *str) noexcept
{
    return std::unique_ptr<char, free_deleter>(RIZ_GetResourceBuffFromStr(str));
}

[[nodiscard]] inline std::unique_ptr<char, free_deleter> copy(const std::string &str) noexcept
{
    return copy(str.c_str());
}

template <typename View, typename = detail::if_view_among<View>>
std::unique_ptr<char, free_deleter> copy(const View &) noexcept
{
    static_assert(detail::always_false<View>,
                  "kavo::copy takes no std::string_view, which has no terminator: write "
                  "kavo::copy(std::string(view))");
    return nullptr;
}

template <typename Str, typename Delim, typename = detail::if_c_strings<Str, Delim>>
[[nodiscard]] std::optional<uint32_t> field_count(const Str &str, const Delim &delim) noexcept
{
    uint32_t count;  // written by the call on success only
    if (RIZ_GetStringFieldCount(detail::c_str(str), detail::c_str(delim), &count) != 0)
        return std::nullopt;
    return count;
}

// The fields between runs of one byte.
template <typename Str, typename Delim, typename = detail::if_c_strings<Str>,
          typename = detail::if_char<Delim>>
[[nodiscard]] std::optional<uint32_t> field_count(const Str &str, Delim delim) noexcept
{
    const char bytes[] = {delim, '\0'};
    return field_count(str, bytes);
}

template <typename Str, typename Delim, typename = detail::if_view_argument<Str, Delim>,
          typename = void>
std::optional<uint32_t> field_count(const Str &, const Delim &) noexcept
{
    static_assert(!detail::is_view<Str>,
                  "kavo::field_count takes no std::string_view as its string, which has no "
                  "terminator: write kavo::field_count(std::string(view), delim)");
    static_assert(!detail::is_view<Delim>,
                  "kavo::field_count takes no std::string_view as its delimiter, which has no "
                  "terminator: write kavo::field_count(str, std::string(delim))");
    return std::nullopt;
}

template <typename Str, typename Delim, typename = detail::if_integer<Delim>, typename = void,
          typename = void>
std::optional<uint32_t> field_count(const Str &, const Delim &) noexcept
{
    static_assert(detail::always_false<Delim>,
                  "kavo::field_count takes no integer as its delimiter, NULL and 0 among them: "
                  "write a char, as in kavo::field_count(str, ';'), or a string, as in "
                  "kavo::field_count(str, \";\")");
    return std::nullopt;
}

// The fields of one split: owns the block of RIZ_TransString2Array and frees
// it once, with free, when destroyed. Move-only. A Fields that owns no block
// (a failed split, default-constructed, moved from, or released) is false
// and empty, and its data() is null; a split without fields owns a block
// holding just the null slot, and is true and empty.
//
// Every accessor that hands out a view, an iterator, the table or a
// reference to the Fields is deleted on an rvalue: from the temporary a call
// returns, it would point into a block freed at the end of the statement. A
// range-for over the temporary is sound, as the loop binds it to a reference
// that lives as long as the loop and calls begin() and end() on that. On an
// lvalue the same accessors are lifetimebound.
class Fields {
public:
    // Random access over the fields; each one read is a view of its bytes,
    // measured (strlen) when read. Read-only: the slot table is reordered
    // through data(). A field read lives as long as the Fields, not as long
    // as the iterator, so nothing here is lifetimebound.
    class const_iterator {
    public:
        // What it-> answers: the field read, kept for the expression, so
        // that it->size() reads as it does on a container of views.
        class arrow_proxy {
        public:
            const std::string_view *operator->() const noexcept KAVO_DETAIL_LIFETIMEBOUND
            {
                return &field_;
            }

        private:
            friend class const_iterator;
            explicit arrow_proxy(std::string_view field) noexcept : field_(field) {}

            std::string_view field_;
        };

        // A field is read as a view, a value: *it is no reference, which a
        // legacy forward iterator's must be, so the legacy algorithms are
        // told input, and walk. C++20's concepts take a value as the
        // reference, and see random access.
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = arrow_proxy;
        using reference = std::string_view;

        const_iterator() noexcept = default;

        std::string_view operator*() const noexcept { return *slot_; }
        arrow_proxy operator->() const noexcept { return arrow_proxy(*slot_); }
        std::string_view operator[](difference_type n) const noexcept { return slot_[n]; }

        const_iterator &operator++() noexcept
        {
            ++slot_;
            return *this;
        }
        const_iterator operator++(int) noexcept
        {
            const const_iterator before = *this;
            ++slot_;
            return before;
        }
        const_iterator &operator--() noexcept
        {
            --slot_;
            return *this;
        }
        const_iterator operator--(int) noexcept
        {
            const const_iterator before = *this;
            --slot_;
            return before;
        }
        const_iterator &operator+=(difference_type n) noexcept
        {
            slot_ += n;
            return *this;
        }
        const_iterator &operator-=(difference_type n) noexcept
        {
            slot_ -= n;
            return *this;
        }

        friend const_iterator operator+(const_iterator it, difference_type n) noexcept
        {
            return it += n;
        }
        friend const_iterator operator+(difference_type n, const_iterator it) noexcept
        {
            return it += n;
        }
        friend const_iterator operator-(const_iterator it, difference_type n) noexcept
        {
            return it -= n;
        }
        friend difference_type operator-(const_iterator a, const_iterator b) noexcept
        {
            return a.slot_ - b.slot_;
        }
        friend bool operator==(const_iterator a, const_iterator b) noexcept
        {
            return a.slot_ == b.slot_;
        }
        friend bool operator!=(const_iterator a, const_iterator b) noexcept
        {
            return a.slot_ != b.slot_;
        }
        friend bool operator<(const_iterator a, const_iterator b) noexcept
        {
            return a.slot_ < b.slot_;
        }
        friend bool operator>(const_iterator a, const_iterator b) noexcept
        {
            return a.slot_ > b.slot_;
        }
        friend bool operator<=(const_iterator a, const_iterator b) noexcept
        {
            return a.slot_ <= b.slot_;
        }
        friend bool operator>=(const_iterator a, const_iterator b) noexcept
        {
            return a.slot_ >= b.slot_;
        }

    private:
        friend class Fields;
        explicit const_iterator(char *const *slot) noexcept : slot_(slot) {}

        char *const *slot_ = nullptr;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    Fields() noexcept = default;

    // Adopts a block and its count as RIZ_TransString2Array stores them.
    explicit Fields(char **block, uint32_t count) noexcept : block_(block), count_(count) {}

    Fields(Fields &&other) noexcept
        : block_(std::exchange(other.block_, nullptr)), count_(std::exchange(other.count_, 0))
    {
    }

    Fields &operator=(Fields &&other) noexcept
    {
        if (this != &other) {
            std::free(block_);
            block_ = std::exchange(other.block_, nullptr);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }

    Fields(const Fields &) = delete;
    Fields &operator=(const Fields &) = delete;

    ~Fields() { std::free(block_); }

    // True when the Fields owns a block: the split succeeded, with or
    // without fields.
    explicit operator bool() const noexcept { return block_ != nullptr; }
    bool has_value() const noexcept { return block_ != nullptr; }

    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }

    // Field i, for i < size().
    KAVO_DETAIL_INLINE std::string_view operator[](std::size_t i) const & noexcept
        KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(i < count_, detail::field_out_of_range(i, count_));
        return block_[i];
    }
    std::string_view operator[](std::size_t i) const && = delete;  // name the Fields first

    // The first and the last field, of a Fields that is not empty.
    KAVO_DETAIL_INLINE std::string_view front() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(count_ != 0, detail::fields_empty("front()"));
        return block_[0];
    }
    KAVO_DETAIL_INLINE std::string_view back() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(count_ != 0, detail::fields_empty("back()"));
        return block_[count_ - 1];
    }
    std::string_view front() const && = delete;  // name the Fields first
    std::string_view back() const && = delete;   // name the Fields first

    const_iterator begin() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        return const_iterator(block_);
    }
    const_iterator end() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        return const_iterator(block_ + count_);
    }
    const_iterator cbegin() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return begin(); }
    const_iterator cend() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return end(); }
    const_iterator begin() const && = delete;   // name the Fields first
    const_iterator end() const && = delete;     // name the Fields first
    const_iterator cbegin() const && = delete;  // name the Fields first
    const_iterator cend() const && = delete;    // name the Fields first

    // The null-terminated table of size() fields, for C code; the Fields
    // keeps it. Null when the Fields owns no block. Reordering its slots
    // (std::sort on data() to data() + size()) reorders the fields.
    char **data() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return block_; }
    char **data() const && = delete;  // release() hands the block over

    // The Fields itself, for code that treats the split as an optional
    // result, and, as std::optional's, only for a split that succeeded.
    // value() on a failed split ends the program in every build, as
    // std::optional's value() always reports an empty one; * and -> do
    // under the checks, and with KAVO_ASSERTIONS=0 give the Fields, which
    // then reads as no fields.
    Fields &operator*() & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(block_ != nullptr, detail::split_failed("operator*()"));
        return *this;
    }
    const Fields &operator*() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(block_ != nullptr, detail::split_failed("operator*()"));
        return *this;
    }
    Fields *operator->() & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(block_ != nullptr, detail::split_failed("operator->()"));
        return this;
    }
    const Fields *operator->() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(block_ != nullptr, detail::split_failed("operator->()"));
        return this;
    }
    Fields &value() & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        if (block_ == nullptr)
            detail::split_failed("value()");
        return *this;
    }
    const Fields &value() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        if (block_ == nullptr)
            detail::split_failed("value()");
        return *this;
    }
    const Fields &operator*() const && = delete;   // for (f : kavo::split(s, d)) needs no *
    const Fields *operator->() const && = delete;  // name the Fields first
    const Fields &value() const && = delete;       // for (f : kavo::split(s, d)) needs no .value()

    // Hands the block to the caller, who frees it with one free(); the
    // Fields is left empty and frees nothing.
    [[nodiscard]] char **release() noexcept
    {
        count_ = 0;
        return std::exchange(block_, nullptr);
    }

private:
    char **block_ = nullptr;
    uint32_t count_ = 0;
};

// False and empty when the C function fails; see Fields.
template <typename Str, typename Delim, typename = detail::if_c_strings<Str, Delim>>
[[nodiscard]] Fields split(const Str &str, const Delim &delim) noexcept
{
    char **block;  // both written by the call on success only
    uint32_t count;
    if (RIZ_TransString2Array(detail::c_str(str), detail::c_str(delim), &block, &count) != 0)
        return Fields();
    return Fields(block, count);
}

// The fields between runs of one byte, as in kavo::split(line, ':').
template <typename Str, typename Delim, typename = detail::if_c_strings<Str>,
          typename = detail::if_char<Delim>>
[[nodiscard]] Fields split(const Str &str, Delim delim) noexcept
{
    const char bytes[] = {delim, '\0'};
    return split(str, bytes);
}

template <typename Str, typename Delim, typename = detail::if_view_argument<Str, Delim>,
          typename = void>
Fields split(const Str &, const Delim &) noexcept
{
    static_assert(!detail::is_view<Str>,
                  "kavo::split takes no std::string_view as its string, which has no terminator: "
                  "write kavo::split(std::string(view), delim)");
    static_assert(!detail::is_view<Delim>,
                  "kavo::split takes no std::string_view as its delimiter, which has no "
                  "terminator: write kavo::split(str, std::string(delim))");
    return Fields();
}

template <typename Str, typename Delim, typename = detail::if_integer<Delim>, typename = void,
          typename = void>
Fields split(const Str &, const Delim &) noexcept
{
    static_assert(detail::always_false<Delim>,
                  "kavo::split takes no integer as its delimiter, NULL and 0 among them: write a "
                  "char, as in kavo::split(str, ';'), or a string, as in kavo::split(str, \";\")");
    return Fields();
}

}  // namespace kavo

#undef KAVO_DETAIL_LIFETIMEBOUND
#undef KAVO_DETAIL_COLD
#undef KAVO_DETAIL_INLINE
#undef KAVO_DETAIL_EXPECT
#undef KAVO_DETAIL_CHECKED

#endif  // C++17
#endif  // ZURE_STRING_HPP
