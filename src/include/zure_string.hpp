// SPDX-License-Identifier: MIT
// zure_string.hpp - zure_string.h for C++17, header only, without exceptions
// or RTTI. Each function answers as the C function beside it:
//
//   kavo::                        C function
//   is_equal(a, b)                RIZ_IsStringEqual
//   is_blank(str)                 RIZ_IsSpaceString
//   is_digits(str)                RIZ_IsDigitString
//   has_prefix(str, prefix)       RIZ_IsPrefixString
//   has_suffix(str, suffix)       RIZ_IsPostfixString
//   trim(str)                     RIZ_StringTrim
//   to_upper(str[, len])          RIZ_StringToUpper
//   remove_last_line_ending(str)  RIZ_RemoveLastRn
//   copy(str)                     RIZ_GetResourceBuffFromStr
//   field_count(str, delim)       RIZ_GetStringFieldCount
//   split(str, delim)             RIZ_TransString2Array
//   split_all(str, delims[, max]) every field, empty ones too (no C function)
//
// A string is a const char * (null as in C), a std::string or, for the
// predicates and split_all, a std::string_view; a delimiter may be a char.
// Misuse is refused at compile time; kavo_string++(3) has the rest.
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
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zure_string.h"

// The accessors' checks, whatever the standard library's mode: on unless
// KAVO_ASSERTIONS is 0 (empty, 1 - - 1 is on); off, none of it is compiled.
#if !defined(KAVO_ASSERTIONS) || (1 - KAVO_ASSERTIONS - 1) != 0
#define KAVO_DETAIL_EXPECT(holds, failed) ((holds) ? static_cast<void>(0) : (failed))
#else
#define KAVO_DETAIL_EXPECT(holds, failed) static_cast<void>(0)
#endif

// Lets clang see that a view or iterator outlives what it reads; spelled
// only where known, as other compilers may warn about an unknown attribute.
#ifdef __has_cpp_attribute
#if __has_cpp_attribute(clang::lifetimebound)
#define KAVO_DETAIL_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef KAVO_DETAIL_LIFETIMEBOUND
#define KAVO_DETAIL_LIFETIMEBOUND
#endif

// At -Os a checked accessor's compare tips GCC into calling it rather than
// inlining it, five times the check's cost (bench/README.md).
#if defined(__GNUC__)
#define KAVO_DETAIL_COLD __attribute__((noinline, cold))
#define KAVO_DETAIL_INLINE __attribute__((always_inline))
#else
#define KAVO_DETAIL_COLD
#define KAVO_DETAIL_INLINE
#endif

// The refusals of the functions that hand a C string on, as static_assert
// takes only a literal: a view has no terminator, an integer names no byte.
#define KAVO_DETAIL_REFUSE_INTEGER(Delim, name)                                                    \
    static_assert(detail::kind<Delim> != detail::Kind::integer,                                    \
                  "kavo::" name " takes no integer as its delimiter, NULL and 0 among them: write " \
                  "a char, as in kavo::" name "(str, ';'), or a string, as in kavo::" name         \
                  "(str, \";\")")
#define KAVO_DETAIL_REFUSE_VIEWS(Str, Delim, name)                                                  \
    static_assert(detail::kind<Str> != detail::Kind::view,                                         \
                  "kavo::" name " takes no std::string_view as its string, which has no "           \
                  "terminator: write kavo::" name "(std::string(view), delim)");                    \
    static_assert(detail::kind<Delim> != detail::Kind::view,                                       \
                  "kavo::" name " takes no std::string_view as its delimiter, which has no "        \
                  "terminator: write kavo::" name "(str, std::string(delim))");                     \
    KAVO_DETAIL_REFUSE_INTEGER(Delim, name)

namespace kavo {

namespace detail {

// What an argument is to this header. A std::string_view is never null, and
// its constructor of std::string is explicit, so a view is not a C string.
enum class Kind { other, pointer, string, view, byte, integer };

// An integer, NULL and 0 among them, is no string and no delimiter.
template <typename T>
constexpr Kind kind = std::is_same_v<T, char>                                  ? Kind::byte
                      : std::is_integral_v<T>                                  ? Kind::integer
                      : std::is_convertible_v<const T &, const char *>        ? Kind::pointer
                      : std::is_convertible_v<const T &, const std::string &> ? Kind::string
                      : std::is_convertible_v<const T &, std::string_view>    ? Kind::view
                                                                                : Kind::other;
template <typename T>
constexpr bool is_c_string = kind<T> == Kind::pointer || kind<T> == Kind::string;
template <typename T>
constexpr bool is_text = kind<T> == Kind::string || kind<T> == Kind::view;

// Overloads, not a template: a type that converts to std::string converts
// at the call, so that its temporary lives through the C call.
inline const char *c_str(const char *str) noexcept { return str; }
inline const char *c_str(const std::string &str) noexcept { return str.c_str(); }

// A string's bytes: size() of a std::string or view, a C string's to its
// terminator; nothing for a null pointer, which a view cannot be.
template <typename T>
std::optional<std::string_view> view_of(const T &str) noexcept
{
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return std::nullopt;  // not a pointer that strlen could be warned about
    } else if constexpr (kind<T> == Kind::pointer) {
        const char *const pointer = str;
        if (pointer == nullptr)
            return std::nullopt;
        return std::string_view(pointer);
    } else {
        return std::string_view(str);
    }
}

// The bytes a C function sees of a view.
inline std::string_view before_nul(std::string_view view) noexcept
{
    return view.substr(0, view.find('\0'));
}

// A failed check: one line on stderr naming the call, then abort, which
// needs no exceptions; the program ends whether or not the line was written.
[[noreturn]] KAVO_DETAIL_COLD inline void failed(const char *accessor, const char *what) noexcept
{
    static_cast<void>(std::fprintf(stderr, "kavo::Fields::%s: %s\n", accessor, what));
    std::abort();
}
[[noreturn]] KAVO_DETAIL_COLD inline void out_of_range(std::size_t i, std::size_t size) noexcept
{
    static_cast<void>(std::fprintf(
        stderr, "kavo::Fields::operator[](%zu): the result has %zu fields\n", i, size));
    std::abort();
}

}  // namespace detail

// ---- Predicates ----
// Two C strings go to the C function; otherwise the answer is the C
// function's for the bytes before each view's first NUL, or a null pointer.

template <typename A, typename B>
[[nodiscard]] bool is_equal(const A &a, const B &b) noexcept
{
    if constexpr (detail::is_c_string<A> && detail::is_c_string<B>) {
        return RIZ_IsStringEqual(detail::c_str(a), detail::c_str(b)) == 1;
    } else {
        const auto first = detail::view_of(a), second = detail::view_of(b);
        return first && second && detail::before_nul(*first) == detail::before_nul(*second);
    }
}

// The pointer forms take NULL and 0 as the null pointer they are.
[[nodiscard]] inline bool is_blank(const char *str) noexcept { return RIZ_IsSpaceString(str) == 1; }
[[nodiscard]] inline bool is_digits(const char *str) noexcept { return RIZ_IsDigitString(str) == 1; }

template <typename Str, typename = std::enable_if_t<detail::is_text<Str>>>
[[nodiscard]] bool is_blank(const Str &str) noexcept
{
    if constexpr (detail::kind<Str> == detail::Kind::string) {
        return is_blank(detail::c_str(str));
    } else {
        // As the library classifies: an unsigned char, in the thread's locale.
        for (const char byte : detail::before_nul(str))
            if (std::isspace(static_cast<unsigned char>(byte)) == 0)
                return false;
        return true;
    }
}

template <typename Str, typename = std::enable_if_t<detail::is_text<Str>>>
[[nodiscard]] bool is_digits(const Str &str) noexcept
{
    if constexpr (detail::kind<Str> == detail::Kind::string) {
        return is_digits(detail::c_str(str));
    } else {
        const std::string_view bytes = detail::before_nul(str);
        for (const char byte : bytes)
            if (byte < '0' || byte > '9')  // the digits in every locale (ISO C 7.4.1.5)
                return false;
        return !bytes.empty();
    }
}

// A null or blank prefix or suffix matches nothing.
template <typename Str, typename Prefix>
[[nodiscard]] bool has_prefix(const Str &str, const Prefix &prefix) noexcept
{
    if constexpr (detail::is_c_string<Str> && detail::is_c_string<Prefix>) {
        return RIZ_IsPrefixString(detail::c_str(str), detail::c_str(prefix)) == 1;
    } else {
        const auto bytes = detail::view_of(str), affix = detail::view_of(prefix);
        if (!bytes || !affix)
            return false;
        // Without NUL, the prefix matches only bytes before str's first NUL.
        const std::string_view wanted = detail::before_nul(*affix);
        return !is_blank(wanted) && bytes->substr(0, wanted.size()) == wanted;
    }
}

template <typename Str, typename Suffix>
[[nodiscard]] bool has_suffix(const Str &str, const Suffix &suffix) noexcept
{
    if constexpr (detail::is_c_string<Str> && detail::is_c_string<Suffix>) {
        return RIZ_IsPostfixString(detail::c_str(str), detail::c_str(suffix)) == 1;
    } else {
        const auto bytes = detail::view_of(str), affix = detail::view_of(suffix);
        if (!bytes || !affix)
            return false;
        const std::string_view wanted = detail::before_nul(*affix), text = detail::before_nul(*bytes);
        return !is_blank(wanted) && text.size() >= wanted.size() &&
               text.substr(text.size() - wanted.size()) == wanted;
    }
}

// ---- In-place editors ----
// A std::string is left as the C string the C function leaves (from a NUL on
// dropped); a char * form is false for a null str, or a len of 0 (logged).

inline bool trim(char *str) noexcept { return RIZ_StringTrim(str) == 0; }
inline bool to_upper(char *str, uint32_t len) noexcept { return RIZ_StringToUpper(str, len) == 0; }
inline void remove_last_line_ending(char *str) noexcept { RIZ_RemoveLastRn(str); }

inline void trim(std::string &str) noexcept
{
    RIZ_StringTrim(str.data());
    str.resize(std::char_traits<char>::length(str.data()));  // the C function reports no length
}

// All size() bytes, NULs included, in pieces of at most UINT32_MAX; no call
// for an empty string, whose zero length the C function would log.
inline void to_upper(std::string &str) noexcept
{
    constexpr std::size_t kMaxPiece = std::numeric_limits<uint32_t>::max();
    char *rest = str.data();
    for (std::size_t left = str.size(); left != 0;) {
        const std::size_t piece = left < kMaxPiece ? left : kMaxPiece;
        RIZ_StringToUpper(rest, static_cast<uint32_t>(piece));
        rest += piece;
        left -= piece;
    }
}

// RIZ_RemoveLastRn's rule in its own one pass, as calling it would take a
// second to find the new end. Of one byte none goes, of two one at most.
inline void remove_last_line_ending(std::string &str) noexcept
{
    const std::size_t length = std::char_traits<char>::length(str.c_str());
    const char last = length < 2 ? '\0' : str[length - 1];
    const bool crlf = length > 2 && last == '\n' && str[length - 2] == '\r';
    str.resize(length - (crlf ? 2 : last == '\n' || last == '\r' ? 1 : 0));
}

// ---- Copy, count and split ----
// These C functions read up to a terminator, which a view does not have:
// std::string(view) at the call shows the copy that a view would need.

// Frees what the library allocated; stateless, a unique_ptr with it is a pointer.
struct free_deleter {
    void operator()(void *block) const noexcept { std::free(block); }
};
static_assert(sizeof(std::unique_ptr<char, free_deleter>) == sizeof(char *),
              "free_deleter must add nothing to the pointer");

// Null when str is null or the copy failed.
[[nodiscard]] inline std::unique_ptr<char, free_deleter> copy(const char *str) noexcept
{
    return std::unique_ptr<char, free_deleter>(RIZ_GetResourceBuffFromStr(str));
}

template <typename Str, typename = std::enable_if_t<detail::is_text<Str>>>
[[nodiscard]] std::unique_ptr<char, free_deleter> copy(const Str &str) noexcept
{
    static_assert(detail::kind<Str> != detail::Kind::view,
                  "kavo::copy takes no std::string_view, which has no terminator: write "
                  "kavo::copy(std::string(view))");
    return copy(detail::c_str(str));
}

// A char delimiter is the set of that byte alone; '\0' names none.
template <typename Str, typename Delim>
[[nodiscard]] std::optional<uint32_t> field_count(const Str &str, const Delim &delim) noexcept
{
    KAVO_DETAIL_REFUSE_VIEWS(Str, Delim, "field_count");
    if constexpr (detail::kind<Delim> == detail::Kind::byte) {
        const char bytes[] = {delim, '\0'};
        return field_count(str, bytes);
    } else {
        uint32_t count;  // written by the call on success only
        if (RIZ_GetStringFieldCount(detail::c_str(str), detail::c_str(delim), &count) != 0)
            return std::nullopt;
        return count;
    }
}

// The fields of one split, owning the block of RIZ_TransString2Array, which
// it frees once. Without a block (failed, default, moved from or released)
// it is false and empty; a split without fields is true and empty. What
// hands out a view, an iterator, the table or the Fields is lifetimebound,
// and deleted on an rvalue, whose block dies with the statement: a range-for
// keeps the temporary for the loop.
class Fields {
public:
    // Random access to views measured when read, which live as long as the
    // Fields, not the iterator. *it is a value, which a legacy forward
    // iterator's may not be: to the legacy algorithms it is an input iterator.
    class const_iterator {
    public:
        // What it-> answers: the field read, kept for the expression.
        struct arrow_proxy {
            std::string_view field;
            const std::string_view *operator->() const noexcept KAVO_DETAIL_LIFETIMEBOUND
            {
                return &field;
            }
        };

        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = arrow_proxy;
        using reference = std::string_view;

        const_iterator() noexcept = default;
        std::string_view operator*() const noexcept { return *slot_; }
        arrow_proxy operator->() const noexcept { return arrow_proxy{*slot_}; }
        std::string_view operator[](difference_type n) const noexcept { return slot_[n]; }
        const_iterator &operator+=(difference_type n) noexcept { slot_ += n; return *this; }
        const_iterator &operator-=(difference_type n) noexcept { slot_ -= n; return *this; }
        const_iterator &operator++() noexcept { return *this += 1; }
        const_iterator &operator--() noexcept { return *this -= 1; }
        const_iterator operator++(int) noexcept { return std::exchange(*this, *this + 1); }
        const_iterator operator--(int) noexcept { return std::exchange(*this, *this - 1); }
        friend const_iterator operator+(const_iterator it, difference_type n) noexcept { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) noexcept { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) noexcept { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) noexcept
        {
            return a.slot_ - b.slot_;
        }
        friend bool operator==(const_iterator a, const_iterator b) noexcept { return a.slot_ == b.slot_; }
        friend bool operator!=(const_iterator a, const_iterator b) noexcept { return a.slot_ != b.slot_; }
        friend bool operator<(const_iterator a, const_iterator b) noexcept { return a.slot_ < b.slot_; }
        friend bool operator>(const_iterator a, const_iterator b) noexcept { return a.slot_ > b.slot_; }
        friend bool operator<=(const_iterator a, const_iterator b) noexcept { return a.slot_ <= b.slot_; }
        friend bool operator>=(const_iterator a, const_iterator b) noexcept { return a.slot_ >= b.slot_; }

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
    Fields(Fields &&other) noexcept { *this = std::move(other); }
    // Sound on itself: other's block is taken before this one is freed.
    Fields &operator=(Fields &&other) noexcept
    {
        std::free(std::exchange(block_, std::exchange(other.block_, nullptr)));
        count_ = std::exchange(other.count_, 0);
        return *this;
    }
    ~Fields() { std::free(block_); }

    // True when the Fields owns a block: the split succeeded, with or without fields.
    explicit operator bool() const noexcept { return block_ != nullptr; }
    bool has_value() const noexcept { return block_ != nullptr; }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }

    // Field i, for i < size(); the first and the last, of a Fields that is not empty.
    KAVO_DETAIL_INLINE std::string_view operator[](std::size_t i) const & noexcept
        KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(i < count_, detail::out_of_range(i, count_));
        return block_[i];
    }
    KAVO_DETAIL_INLINE std::string_view front() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(count_ != 0, detail::failed("front()", "the result is empty"));
        return block_[0];
    }
    KAVO_DETAIL_INLINE std::string_view back() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(count_ != 0, detail::failed("back()", "the result is empty"));
        return block_[count_ - 1];
    }
    const_iterator begin() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return const_iterator(block_); }
    const_iterator end() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        return const_iterator(block_ + count_);
    }
    const_iterator cbegin() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return begin(); }
    const_iterator cend() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return end(); }
    // The null-terminated table of size() fields, for C code, kept by the
    // Fields; null when it owns no block. Reordering its slots reorders the fields.
    char **data() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return block_; }

    // The Fields itself, for code written for an optional result: as
    // std::optional's, only for a split that succeeded. value() on a failed
    // split ends the program in every build, * and -> under the checks.
    Fields &operator*() & noexcept KAVO_DETAIL_LIFETIMEBOUND { return expect(*this, "operator*()"); }
    const Fields &operator*() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        return expect(*this, "operator*()");
    }
    Fields *operator->() & noexcept KAVO_DETAIL_LIFETIMEBOUND { return &expect(*this, "operator->()"); }
    const Fields *operator->() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        return &expect(*this, "operator->()");
    }
    Fields &value() & noexcept KAVO_DETAIL_LIFETIMEBOUND { return ensure(*this); }
    const Fields &value() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return ensure(*this); }

    // Name the Fields first; for (f : kavo::split(s, d)) needs no * or value().
    std::string_view operator[](std::size_t i) const && = delete;
    std::string_view front() const && = delete;
    std::string_view back() const && = delete;
    const_iterator begin() const && = delete;
    const_iterator end() const && = delete;
    const_iterator cbegin() const && = delete;
    const_iterator cend() const && = delete;
    char **data() const && = delete;  // release() hands the block over
    const Fields &operator*() const && = delete;
    const Fields *operator->() const && = delete;
    const Fields &value() const && = delete;

    // The block for the caller to free(), leaving the Fields empty.
    [[nodiscard]] char **release() noexcept { count_ = 0; return std::exchange(block_, nullptr); }

private:
    // A Fields or a const one, as the accessor naming it was called on: a
    // named one, since the accessors of a temporary are deleted, so the
    // reference handed back is never a temporary's.
    // NOLINTBEGIN(bugprone-return-const-ref-from-parameter)
    template <typename Self>
    KAVO_DETAIL_INLINE static Self &expect(Self &self, const char *accessor) noexcept
    {
        static_cast<void>(accessor);  // named by the check alone
        KAVO_DETAIL_EXPECT(self.block_ != nullptr, detail::failed(accessor, "the split failed"));
        return self;
    }
    template <typename Self>
    static Self &ensure(Self &self) noexcept
    {
        if (self.block_ == nullptr)
            detail::failed("value()", "the split failed");
        return self;
    }
    // NOLINTEND(bugprone-return-const-ref-from-parameter)

    char **block_ = nullptr;
    uint32_t count_ = 0;
};

// False and empty when the C function fails; see Fields.
template <typename Str, typename Delim>
[[nodiscard]] Fields split(const Str &str, const Delim &delim) noexcept
{
    KAVO_DETAIL_REFUSE_VIEWS(Str, Delim, "split");
    if constexpr (detail::kind<Delim> == detail::Kind::byte) {
        const char bytes[] = {delim, '\0'};
        return split(str, bytes);
    } else {
        char **block;  // both written by the call on success only
        uint32_t count;
        if (RIZ_TransString2Array(detail::c_str(str), detail::c_str(delim), &block, &count) != 0)
            return Fields();
        return Fields(block, count);
    }
}

// ---- Every field: split_all ----

namespace detail {

// A delimiter set as the C split reads one: the bytes before the first NUL,
// each a delimiter on its own; a char is its byte. One byte is found with
// memchr and needs no table, more go through a table of 256 bits, and none
// leaves the string whole. A C string is read no further than its NUL,
// without measuring it.
class ByteSet {
public:
    ByteSet() noexcept = default;
    template <typename Delims>
    explicit ByteSet(const Delims &delims) noexcept
    {
        if constexpr (kind<Delims> == Kind::byte) {
            add(&delims, 1);
        } else if constexpr (kind<Delims> == Kind::pointer) {
            add(delims, std::numeric_limits<std::size_t>::max());
        } else {
            const std::string_view bytes = *view_of(delims);
            add(bytes.data(), bytes.size());
        }
    }

    // The set's byte, or '\0' when it has none or many.
    char one() const noexcept { return one_; }
    bool many() const noexcept { return many_; }

    // The first delimiter of a set of many in [from, end), or end.
    const char *find(const char *from, const char *end) const noexcept
    {
        while (from != end && (bits_[index(*from)] & bit(*from)) == 0)
            ++from;
        return from;
    }

private:
    void add(const char *bytes, std::size_t size) noexcept
    {
        if (size == 0 || bytes[0] == '\0')
            return;
        if (size == 1 || bytes[1] == '\0') {
            one_ = bytes[0];
            return;
        }
        for (std::size_t i = 0; i != size && bytes[i] != '\0'; ++i)
            bits_[index(bytes[i])] |= bit(bytes[i]);
        many_ = true;
    }
    static std::size_t index(char byte) noexcept { return static_cast<unsigned char>(byte) >> 5; }
    static std::uint32_t bit(char byte) noexcept
    {
        return std::uint32_t{1} << (static_cast<unsigned char>(byte) & 31);
    }

    std::uint32_t bits_[8] = {};
    char one_ = '\0';
    bool many_ = false;
};

// The delimiters of no set: the type of the null pointer, and an integer,
// which split_all refuses before anything else is compiled of it.
template <typename T>
constexpr bool never_a_set = std::is_same_v<T, std::nullptr_t> || kind<T> == Kind::integer;

// Whether split_all's delimiters are a null pointer, which is no set.
template <typename Delims>
bool no_set(const Delims &delims) noexcept
{
    if constexpr (kind<Delims> == Kind::pointer) {
        const char *const bytes = delims;
        return bytes == nullptr;
    } else {
        return false;
    }
}

}  // namespace detail

// The range kavo::split_all returns: every field of a text, empty ones too,
// read lazily as views, with nothing allocated. Text is std::string_view
// when the range reads the caller's bytes, which must outlive it, and
// std::string when it keeps the temporary string it was given. Its
// iterators read the range's delimiter set, so they live no longer than the
// range: begin() and end() are lifetimebound, and deleted on an rvalue.
template <typename Text>
class SplitAll {
public:
    // A forward iterator whose *it is a view, a value: the legacy algorithms
    // see an input iterator, C++20's concepts a forward one.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        iterator() noexcept = default;

        std::string_view operator*() const noexcept
        {
            return std::string_view(field_, static_cast<std::size_t>(stop_ - field_));
        }
        iterator &operator++() noexcept
        {
            if (stop_ == end_) {
                done_ = true;
            } else {
                field_ = stop_ + 1;
                seek();
            }
            return *this;
        }
        iterator operator++(int) noexcept { return std::exchange(*this, std::next(*this)); }

        // Fields begin at distinct bytes, so their starts tell them apart.
        friend bool operator==(const iterator &a, const iterator &b) noexcept
        {
            return a.done_ == b.done_ && (a.done_ || a.field_ == b.field_);
        }
        friend bool operator!=(const iterator &a, const iterator &b) noexcept { return !(a == b); }

    private:
        friend class SplitAll;
        iterator(const detail::ByteSet &set, std::string_view text, std::size_t splits) noexcept
            : set_(set.many() ? &set : nullptr), field_(text.data()),
              end_(text.data() + text.size()), left_(splits), one_(set.one()), done_(false)
        {
            seek();
        }

        // Ends the field that starts at field_: at its delimiter while a
        // split is left, else at the end of the text. The set's kind comes
        // with the iterator, so that the loop keeps it in registers.
        void seek() noexcept
        {
            stop_ = end_;
            if (left_ == 0 || field_ == end_)
                return;
            if (one_ != '\0') {
                const void *const hit =
                    std::memchr(field_, one_, static_cast<std::size_t>(end_ - field_));
                if (hit != nullptr)
                    stop_ = static_cast<const char *>(hit);
            } else if (set_ != nullptr) {
                stop_ = set_->find(field_, end_);
            }
            if (stop_ != end_)
                --left_;
        }

        const detail::ByteSet *set_ = nullptr;  // a set of many bytes, else null
        const char *field_ = nullptr, *stop_ = nullptr, *end_ = nullptr;
        std::size_t left_ = 0;  // splits left to make
        char one_ = '\0';       // the one delimiter, unless the set has none or many
        bool done_ = true;      // past the last field
    };
    using const_iterator = iterator;
    using value_type = std::string_view;

    // No fields: a null string or delimiter set.
    SplitAll() noexcept = default;
    template <typename Delims>
    SplitAll(Text text, const Delims &delims, std::size_t max) noexcept
        : text_(std::move(text)), set_(delims), max_(max), null_(false)
    {
    }

    iterator begin() const & noexcept KAVO_DETAIL_LIFETIMEBOUND
    {
        return null_ ? iterator() : iterator(set_, text_, max_);
    }
    iterator end() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return iterator(); }
    iterator begin() const && = delete;  // name the range first, or loop over it
    iterator end() const && = delete;    // name the range first, or loop over it

    // The fields in a container of views or strings, as in
    // kavo::split_all(line, ':').to<std::vector<std::string>>().
    template <typename Container>
    Container to() const &
    {
        return Container(begin(), end());
    }
    template <typename Container>
    Container to() const &&
    {
        static_assert(!std::is_same_v<Text, std::string> ||
                          !std::is_same_v<typename Container::value_type, std::string_view>,
                      "kavo::split_all(...).to() of views would point into the string the range "
                      "frees at the end of the statement: name the range, or take std::string");
        return Container(begin(), end());
    }

private:
    Text text_{};
    detail::ByteSet set_;
    std::size_t max_ = 0;
    bool null_ = true;
};

// Every field of str between the bytes of delims, empty ones included: N
// delimiters make N + 1 fields, "" is one empty field and a null string or
// delimiter set none. At most max splits are made; the last field is then
// the rest of str, delimiters and all. str is read to its size(), NULs
// included, a C string to its terminator; delims is a set as split's is.
template <typename Str, typename Delims>
[[nodiscard]] SplitAll<std::string_view> split_all(
    const Str &str, const Delims &delims,
    std::size_t max = std::numeric_limits<std::size_t>::max()) noexcept
{
    KAVO_DETAIL_REFUSE_INTEGER(Delims, "split_all");
    const auto text = detail::view_of(str);
    if constexpr (!detail::never_a_set<Delims>) {
        if (text && !detail::no_set(delims))
            return {*text, delims, max};
    }
    return {};
}

// A std::string lvalue: the range reads its bytes, and clang sees that it
// must not outlive them.
template <typename Delims>
[[nodiscard]] SplitAll<std::string_view> split_all(
    const std::string &str KAVO_DETAIL_LIFETIMEBOUND, const Delims &delims,
    std::size_t max = std::numeric_limits<std::size_t>::max()) noexcept
{
    return split_all(std::string_view(str), delims, max);
}

// A temporary std::string is moved into the range, which keeps it: sound in
// for (std::string_view f : kavo::split_all(read_line(), ':')).
template <typename Delims>
[[nodiscard]] SplitAll<std::string> split_all(
    std::string &&str, const Delims &delims,
    std::size_t max = std::numeric_limits<std::size_t>::max()) noexcept
{
    KAVO_DETAIL_REFUSE_INTEGER(Delims, "split_all");
    if constexpr (!detail::never_a_set<Delims>) {
        if (!detail::no_set(delims))
            return {std::move(str), delims, max};
    }
    return {};
}

// A temporary const std::string cannot be moved, and a view of it would
// dangle.
template <typename Delims>
void split_all(const std::string &&, const Delims &, std::size_t = 0) = delete;

}  // namespace kavo

#undef KAVO_DETAIL_REFUSE_VIEWS
#undef KAVO_DETAIL_REFUSE_INTEGER
#undef KAVO_DETAIL_LIFETIMEBOUND
#undef KAVO_DETAIL_COLD
#undef KAVO_DETAIL_INLINE
#undef KAVO_DETAIL_EXPECT

#endif  // C++17
#endif  // ZURE_STRING_HPP
