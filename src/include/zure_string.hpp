// SPDX-License-Identifier: MIT
// zure_string.hpp - the string library of zure_string.h for C++17: bool
// answers, owning results, std::string and std::string_view arguments.
// Header only: nothing here throws, uses RTTI or is exported, and it builds
// with -fno-exceptions -fno-rtti. Each function answers as the C function
// beside it, and most call it:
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
// A string argument is a const char * (null as the C function takes it), a
// std::string (its c_str()) or, for the predicates and split_all, a
// std::string_view; a delimiter may also be a char. What is refused, a view
// where a terminator is needed or an integer as a delimiter, is refused at
// compile time with one line saying what to write. kavo_string++(3) has the
// rules in full: views, editors, the Fields a split returns, its checks
// (on unless KAVO_ASSERTIONS is 0) and split_all's fields.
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

// Without the checks neither the precondition nor the failure is evaluated,
// so the accessor compiles to its read alone.
#ifdef KAVO_DETAIL_CHECKED
#define KAVO_DETAIL_EXPECT(holds, failed) ((holds) ? static_cast<void>(0) : (failed))
#else
#define KAVO_DETAIL_EXPECT(holds, failed) static_cast<void>(0)
#endif

// What a Fields or a split_all range hands out lives no longer than it:
// clang's lifetimebound lets clang see that. Spelled only where the compiler
// knows it, as others may warn about an attribute they do not know.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define KAVO_DETAIL_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef KAVO_DETAIL_LIFETIMEBOUND
#define KAVO_DETAIL_LIFETIMEBOUND
#endif

// A checked accessor is a read, a compare and a branch to a report kept out
// of line. At -Os the compare alone tips GCC into calling the accessor
// rather than inlining it, which costs a read five times what the check
// does (bench/README.md), so the accessors are always inlined.
#if defined(__GNUC__)
#define KAVO_DETAIL_COLD __attribute__((noinline, cold))
#define KAVO_DETAIL_INLINE __attribute__((always_inline))
#else
#define KAVO_DETAIL_COLD
#define KAVO_DETAIL_INLINE
#endif

namespace kavo {

namespace detail {

// The adapter to a string-like argument: what a type is to this header.
// A pointer may be null; a std::string_view is never null, and its
// constructor of std::string is explicit, so a view is not a C string.
enum class Kind { other, pointer, string, view, byte, integer };

template <typename T>
constexpr Kind kind_of() noexcept
{
    if constexpr (std::is_same_v<T, char>)
        return Kind::byte;
    else if constexpr (std::is_integral_v<T>)  // NULL and 0 among them: no string, no delimiter
        return Kind::integer;
    else if constexpr (std::is_convertible_v<const T &, const char *>)
        return Kind::pointer;
    else if constexpr (std::is_convertible_v<const T &, const std::string &>)
        return Kind::string;
    else if constexpr (std::is_convertible_v<const T &, std::string_view>)
        return Kind::view;
    else
        return Kind::other;
}

template <typename T>
constexpr Kind kind = kind_of<T>();

template <typename T>
constexpr bool is_c_string = kind<T> == Kind::pointer || kind<T> == Kind::string;

// Overloads, not a template: a type that converts to std::string converts
// at the call, so that its temporary lives through the C call.
inline const char *c_str(const char *str) noexcept { return str; }
inline const char *c_str(const std::string &str) noexcept { return str.c_str(); }

// A string argument as a view of its bytes: a std::string's or a view's
// size() bytes, a C string's up to its terminator; nothing for a null
// pointer, which the C functions take as no string and a view cannot be.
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

// The bytes a C function sees of a view: those before its first NUL.
inline std::string_view before_nul(std::string_view view) noexcept
{
    return view.substr(0, view.find('\0'));
}

// As the library classifies: the byte as an unsigned char, in the calling
// thread's locale.
inline bool is_space(char byte) noexcept
{
    return std::isspace(static_cast<unsigned char>(byte)) != 0;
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
// Two C strings go to the C function. Otherwise each argument is read as a
// view, in place, and the call answers what the C function answers for the
// bytes before each one's first NUL; a null pointer beside a view gets the
// C function's answer for a null pointer.

template <typename A, typename B>
[[nodiscard]] bool is_equal(const A &a, const B &b) noexcept
{
    if constexpr (detail::is_c_string<A> && detail::is_c_string<B>) {
        return RIZ_IsStringEqual(detail::c_str(a), detail::c_str(b)) == 1;
    } else {
        // RIZ_IsStringEqual answers 0 when either string is null.
        const auto first = detail::view_of(a), second = detail::view_of(b);
        return first && second && detail::before_nul(*first) == detail::before_nul(*second);
    }
}

// The pointer forms take NULL and 0 as the null pointer they are; the
// templates take the rest.
[[nodiscard]] inline bool is_blank(const char *str) noexcept
{
    return RIZ_IsSpaceString(str) == 1;
}

template <typename Str, typename = std::enable_if_t<detail::kind<Str> == detail::Kind::string ||
                                                    detail::kind<Str> == detail::Kind::view>>
[[nodiscard]] bool is_blank(const Str &str) noexcept
{
    if constexpr (detail::kind<Str> == detail::Kind::string) {
        return RIZ_IsSpaceString(detail::c_str(str)) == 1;
    } else {
        for (const char byte : std::string_view(str)) {
            if (byte == '\0')
                return true;
            if (!detail::is_space(byte))
                return false;
        }
        return true;
    }
}

[[nodiscard]] inline bool is_digits(const char *str) noexcept
{
    return RIZ_IsDigitString(str) == 1;
}

template <typename Str, typename = std::enable_if_t<detail::kind<Str> == detail::Kind::string ||
                                                    detail::kind<Str> == detail::Kind::view>>
[[nodiscard]] bool is_digits(const Str &str) noexcept
{
    if constexpr (detail::kind<Str> == detail::Kind::string) {
        return RIZ_IsDigitString(detail::c_str(str)) == 1;
    } else {
        const std::string_view bytes = str;
        if (bytes.empty() || bytes.front() == '\0')
            return false;
        for (const char byte : bytes) {
            if (byte == '\0')
                return true;
            if (byte < '0' || byte > '9')  // the digits in every locale (ISO C 7.4.1.5)
                return false;
        }
        return true;
    }
}

template <typename Str, typename Prefix>
[[nodiscard]] bool has_prefix(const Str &str, const Prefix &prefix) noexcept
{
    if constexpr (detail::is_c_string<Str> && detail::is_c_string<Prefix>) {
        return RIZ_IsPrefixString(detail::c_str(str), detail::c_str(prefix)) == 1;
    } else {
        // A null string or prefix is blank, and a blank one matches nothing.
        const auto bytes = detail::view_of(str), affix = detail::view_of(prefix);
        if (!bytes || !affix)
            return false;
        // A prefix without NUL matches only bytes before str's first NUL, and
        // str holding a prefix that is not blank is not blank either.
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
        // A null string or suffix is blank, and a blank one matches nothing.
        const auto bytes = detail::view_of(str), affix = detail::view_of(suffix);
        if (!bytes || !affix)
            return false;
        // str holding a suffix that is not blank is not blank either.
        const std::string_view wanted = detail::before_nul(*affix);
        const std::string_view c_bytes = detail::before_nul(*bytes);
        return !is_blank(wanted) && c_bytes.size() >= wanted.size() &&
               c_bytes.substr(c_bytes.size() - wanted.size()) == wanted;
    }
}

// ---- In-place editors ----
// The std::string forms leave the C string the C function leaves (bytes from
// an embedded NUL on are dropped) and cannot fail; the char * forms answer
// the C status as a bool.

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

// All size() bytes, NULs included; an empty string is not passed on, as the
// C function would log its zero length as an error.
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
// These C functions read up to a terminator, which a view does not have:
// std::string(view) at the call shows the copy that a view would need.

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

template <typename Str, typename = std::enable_if_t<detail::kind<Str> == detail::Kind::string ||
                                                    detail::kind<Str> == detail::Kind::view>>
[[nodiscard]] std::unique_ptr<char, free_deleter> copy(const Str &str) noexcept
{
    static_assert(detail::kind<Str> != detail::Kind::view,
                  "kavo::copy takes no std::string_view, which has no terminator: write "
                  "kavo::copy(std::string(view))");
    return copy(detail::c_str(str));
}

template <typename Str, typename Delim>
[[nodiscard]] std::optional<uint32_t> field_count(const Str &str, const Delim &delim) noexcept
{
    static_assert(detail::kind<Str> != detail::Kind::view,
                  "kavo::field_count takes no std::string_view as its string, which has no "
                  "terminator: write kavo::field_count(std::string(view), delim)");
    static_assert(detail::kind<Delim> != detail::Kind::view,
                  "kavo::field_count takes no std::string_view as its delimiter, which has no "
                  "terminator: write kavo::field_count(str, std::string(delim))");
    static_assert(detail::kind<Delim> != detail::Kind::integer,
                  "kavo::field_count takes no integer as its delimiter, NULL and 0 among them: "
                  "write a char, as in kavo::field_count(str, ';'), or a string, as in "
                  "kavo::field_count(str, \";\")");
    if constexpr (detail::kind<Delim> == detail::Kind::byte) {
        // The fields between runs of one byte; '\0' names none.
        const char bytes[] = {delim, '\0'};
        return field_count(str, bytes);
    } else {
        uint32_t count;  // written by the call on success only
        if (RIZ_GetStringFieldCount(detail::c_str(str), detail::c_str(delim), &count) != 0)
            return std::nullopt;
        return count;
    }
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
// that lives as long as the loop. On an lvalue the same accessors are
// lifetimebound.
class Fields {
public:
    // Random access over the fields, each read as a view of its bytes,
    // measured when read. A field lives as long as the Fields, not as long
    // as the iterator, so nothing here is lifetimebound. *it is a value,
    // which a legacy forward iterator's may not be: the legacy algorithms
    // see an input iterator, C++20's concepts random access.
    class const_iterator {
    public:
        // What it-> answers: the field read, kept for the expression.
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

        const_iterator &operator++() noexcept { return *this += 1; }
        const_iterator &operator--() noexcept { return *this -= 1; }
        const_iterator operator++(int) noexcept { return std::exchange(*this, *this + 1); }
        const_iterator operator--(int) noexcept { return std::exchange(*this, *this - 1); }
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

    // Field i, for i < size(); the first and the last, of a Fields that is
    // not empty.
    KAVO_DETAIL_INLINE std::string_view operator[](std::size_t i) const & noexcept
        KAVO_DETAIL_LIFETIMEBOUND
    {
        KAVO_DETAIL_EXPECT(i < count_, detail::field_out_of_range(i, count_));
        return block_[i];
    }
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
    std::string_view operator[](std::size_t i) const && = delete;  // name the Fields first
    std::string_view front() const && = delete;                     // name the Fields first
    std::string_view back() const && = delete;                      // name the Fields first

    const_iterator begin() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return const_iterator(block_); }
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
    // reorders the fields.
    char **data() const & noexcept KAVO_DETAIL_LIFETIMEBOUND { return block_; }
    char **data() const && = delete;  // release() hands the block over

    // The Fields itself, for code written for an optional result, and, as
    // std::optional's, only for a split that succeeded: value() on a failed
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
    // A Fields or a const one, as the accessor that names it was called on.
    template <typename Self>
    KAVO_DETAIL_INLINE static Self &expect(Self &self, const char *accessor) noexcept
    {
        static_cast<void>(accessor);  // named by the check alone
        KAVO_DETAIL_EXPECT(self.block_ != nullptr, detail::split_failed(accessor));
        return self;
    }
    template <typename Self>
    static Self &ensure(Self &self) noexcept
    {
        if (self.block_ == nullptr)
            detail::split_failed("value()");
        return self;
    }

    char **block_ = nullptr;
    uint32_t count_ = 0;
};

// False and empty when the C function fails; see Fields.
template <typename Str, typename Delim>
[[nodiscard]] Fields split(const Str &str, const Delim &delim) noexcept
{
    static_assert(detail::kind<Str> != detail::Kind::view,
                  "kavo::split takes no std::string_view as its string, which has no terminator: "
                  "write kavo::split(std::string(view), delim)");
    static_assert(detail::kind<Delim> != detail::Kind::view,
                  "kavo::split takes no std::string_view as its delimiter, which has no "
                  "terminator: write kavo::split(str, std::string(delim))");
    static_assert(detail::kind<Delim> != detail::Kind::integer,
                  "kavo::split takes no integer as its delimiter, NULL and 0 among them: write a "
                  "char, as in kavo::split(str, ';'), or a string, as in kavo::split(str, \";\")");
    if constexpr (detail::kind<Delim> == detail::Kind::byte) {
        // The fields between runs of one byte, as in kavo::split(line, ':').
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
// each a delimiter on its own. One distinct byte is found with memchr, more
// through a table of 256 bits; none leaves the string whole.
class ByteSet {
public:
    explicit ByteSet(std::string_view bytes) noexcept
    {
        bytes = before_nul(bytes);
        if (bytes.empty())
            return;
        if (bytes.find_first_not_of(bytes[0]) == std::string_view::npos) {
            one_ = bytes[0];
            return;
        }
        for (const char byte : bytes)
            bits_[index(byte)] |= bit(byte);
        many_ = true;
    }

    // The one distinct byte of the set, or '\0' when it has none or many.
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
    static std::size_t index(char byte) noexcept { return static_cast<unsigned char>(byte) >> 5; }
    static std::uint32_t bit(char byte) noexcept
    {
        return std::uint32_t{1} << (static_cast<unsigned char>(byte) & 31);
    }

    std::uint32_t bits_[8] = {};
    char one_ = '\0';
    bool many_ = false;
};

// What split_all reads of its delimiters: a char names its byte.
template <typename Delims>
std::optional<std::string_view> set_of(const Delims &delims) noexcept
{
    static_assert(kind<Delims> != Kind::integer,
                  "kavo::split_all takes no integer as its delimiter, NULL and 0 among them: write "
                  "a char, as in kavo::split_all(str, ';'), or a string, as in "
                  "kavo::split_all(str, \";\")");
    if constexpr (kind<Delims> == Kind::byte)
        return std::string_view(&delims, 1);
    else
        return view_of(delims);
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
        iterator operator++(int) noexcept
        {
            const iterator before = *this;
            ++*this;
            return before;
        }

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
        // split is left, else at the end of the text. What the set is comes
        // with the iterator, so that the loop keeps it in registers.
        void seek() noexcept
        {
            stop_ = end_;
            if (left_ == 0 || field_ == end_)
                return;
            if (set_ != nullptr) {
                stop_ = set_->find(field_, end_);
            } else if (one_ != '\0') {
                const void *const hit =
                    std::memchr(field_, one_, static_cast<std::size_t>(end_ - field_));
                if (hit != nullptr)
                    stop_ = static_cast<const char *>(hit);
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
    SplitAll(Text text, std::string_view delims, std::size_t max) noexcept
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
    detail::ByteSet set_{std::string_view()};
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
    const auto text = detail::view_of(str);
    const auto set = detail::set_of(delims);
    if (!text || !set)
        return {};
    return {*text, *set, max};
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
    const auto set = detail::set_of(delims);
    if (!set)
        return {};
    return {std::move(str), *set, max};
}

// A temporary const std::string cannot be moved, and a view of it would
// dangle.
template <typename Delims>
void split_all(const std::string &&, const Delims &, std::size_t = 0) = delete;

}  // namespace kavo

#undef KAVO_DETAIL_LIFETIMEBOUND
#undef KAVO_DETAIL_COLD
#undef KAVO_DETAIL_INLINE
#undef KAVO_DETAIL_EXPECT
#undef KAVO_DETAIL_CHECKED

#endif  // C++17
#endif  // ZURE_STRING_HPP
