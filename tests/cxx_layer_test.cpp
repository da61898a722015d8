// SPDX-License-Identifier: MIT
// The C++ layer (zure_string.hpp) against the C functions beneath it: the
// same answers for every kind of argument, the std::string each editor
// leaves, and who owns a split's block. Built twice: in C++17 as a program
// builds it by default, with the accessors' checks, and in C++20 with
// -fno-exceptions -fno-rtti and the checks left out (KAVO_ASSERTIONS=0). A
// block that is lost or freed twice fails the memory-checked and sanitized
// runs.
#include <locale.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#if __cplusplus >= 202002L
#include <ranges>
#endif
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "test_support.h"
#include "zure_string.hpp"

using kavo_test::strtok_fields;
using namespace std::string_literals;

namespace {

// ---- What the header promises about its types ----

template <typename T, typename = void>
constexpr bool kCopies = false;
template <typename T>
constexpr bool kCopies<T, std::void_t<decltype(kavo::copy(std::declval<T>()))>> = true;

template <typename T, typename = void>
constexpr bool kCounts = false;
template <typename T>
constexpr bool kCounts<T, std::void_t<decltype(kavo::field_count(std::declval<T>(), ";"))>> = true;

template <typename T, typename = void>
constexpr bool kSplits = false;
template <typename T>
constexpr bool kSplits<T, std::void_t<decltype(kavo::split(std::declval<T>(), ";"))>> = true;

// Every kind of C string resolves. A view resolves too, to an overload
// whose body refuses it at compile time; only a compile can show that, so
// cxx_misuse/view_arguments.cpp is built for it, and for each kind here
// taking the real function.
static_assert(kCopies<const char *> && kCopies<const std::string &> && kCopies<const char (&)[3]> &&
              kCopies<std::nullptr_t>);
static_assert(kCounts<const char *> && kCounts<const std::string &> && kCounts<const char (&)[3]> &&
              kCounts<std::nullptr_t>);
static_assert(kSplits<const char *> && kSplits<const std::string &> && kSplits<const char (&)[3]> &&
              kSplits<std::nullptr_t>);

// A delimiter is a C string or exactly a char. An integer, NULL among them,
// names no byte: it resolves to an overload whose body refuses it at compile
// time, which cxx_misuse/integer_delimiter.cpp holds to its message.
template <typename Delim, typename = void>
constexpr bool kCountsBy = false;
template <typename Delim>
constexpr bool kCountsBy<Delim, std::void_t<decltype(kavo::field_count("a", std::declval<Delim>()))>> =
    true;

template <typename Delim, typename = void>
constexpr bool kSplitsBy = false;
template <typename Delim>
constexpr bool kSplitsBy<Delim, std::void_t<decltype(kavo::split("a", std::declval<Delim>()))>> = true;

static_assert(kCountsBy<char> && kCountsBy<const char &>);
static_assert(kSplitsBy<char> && kSplitsBy<const char &>);

static_assert(!std::is_copy_constructible_v<kavo::Fields> && !std::is_copy_assignable_v<kavo::Fields>);
static_assert(std::is_nothrow_move_constructible_v<kavo::Fields> &&
              std::is_nothrow_move_assignable_v<kavo::Fields>);
// A field read is a view, a value: to the legacy algorithms the iterator is
// an input iterator, whose reference may be one; to C++20's concepts it is
// random access, and the Fields a random-access range.
static_assert(std::is_same_v<std::iterator_traits<kavo::Fields::const_iterator>::iterator_category,
                             std::input_iterator_tag>);
static_assert(std::is_same_v<std::iterator_traits<kavo::Fields::const_iterator>::reference,
                             std::string_view>);
#if __cplusplus >= 202002L
static_assert(std::random_access_iterator<kavo::Fields::const_iterator>);
static_assert(std::sized_sentinel_for<kavo::Fields::const_iterator, kavo::Fields::const_iterator>);
static_assert(std::ranges::random_access_range<const kavo::Fields> &&
              std::ranges::sized_range<const kavo::Fields> &&
              std::ranges::common_range<const kavo::Fields>);
static_assert(std::ranges::random_access_range<kavo::Fields &>);
// The block is the Fields': a temporary's iterators would dangle.
static_assert(!std::ranges::borrowed_range<kavo::Fields>);
#endif
static_assert(std::is_same_v<decltype(*std::declval<const kavo::Fields &>().begin()), std::string_view>);
static_assert(std::is_same_v<decltype(std::declval<const kavo::Fields &>().cbegin()),
                             kavo::Fields::const_iterator>);
static_assert(std::is_same_v<decltype(std::declval<kavo::Fields::const_iterator>()->size()), std::size_t>);
static_assert(std::is_same_v<decltype(kavo::split("a", ";")), kavo::Fields>);

// What hands out a reference, view, iterator or the table is there on a
// named Fields and deleted on a temporary, whose block is freed at the end
// of the statement. What a temporary may answer is a copy, or the block
// itself (release).
template <template <typename> class Access, typename T, typename = void>
constexpr bool kAccessible = false;
template <template <typename> class Access, typename T>
constexpr bool kAccessible<Access, T, std::void_t<Access<T>>> = true;

template <template <typename> class Access>
constexpr bool kOnNamedFieldsOnly =
    kAccessible<Access, kavo::Fields &> && kAccessible<Access, const kavo::Fields &> &&
    !kAccessible<Access, kavo::Fields> && !kAccessible<Access, const kavo::Fields>;

template <template <typename> class Access>
constexpr bool kOnEveryFields =
    kAccessible<Access, kavo::Fields &> && kAccessible<Access, const kavo::Fields &> &&
    kAccessible<Access, kavo::Fields> && kAccessible<Access, const kavo::Fields>;

template <typename T> using Deref = decltype(*std::declval<T>());
template <typename T> using Arrow = decltype(std::declval<T>().operator->());
template <typename T> using Value = decltype(std::declval<T>().value());
template <typename T> using Index = decltype(std::declval<T>()[0]);
template <typename T> using Begin = decltype(std::declval<T>().begin());
template <typename T> using End = decltype(std::declval<T>().end());
template <typename T> using Data = decltype(std::declval<T>().data());
template <typename T> using Front = decltype(std::declval<T>().front());
template <typename T> using Back = decltype(std::declval<T>().back());
template <typename T> using CBegin = decltype(std::declval<T>().cbegin());
template <typename T> using CEnd = decltype(std::declval<T>().cend());
template <typename T> using Size = decltype(std::declval<T>().size());
template <typename T> using Empty = decltype(std::declval<T>().empty());
template <typename T> using HasValue = decltype(std::declval<T>().has_value());
template <typename T> using Test = decltype(static_cast<bool>(std::declval<T>()));
template <typename T> using Release = decltype(std::declval<T>().release());

static_assert(kOnNamedFieldsOnly<Deref> && kOnNamedFieldsOnly<Arrow> && kOnNamedFieldsOnly<Value> &&
              kOnNamedFieldsOnly<Index> && kOnNamedFieldsOnly<Begin> && kOnNamedFieldsOnly<End> &&
              kOnNamedFieldsOnly<Data> && kOnNamedFieldsOnly<Front> && kOnNamedFieldsOnly<Back> &&
              kOnNamedFieldsOnly<CBegin> && kOnNamedFieldsOnly<CEnd>);
static_assert(kOnEveryFields<Size> && kOnEveryFields<Empty> && kOnEveryFields<HasValue> &&
              kOnEveryFields<Test>);
static_assert(kAccessible<Release, kavo::Fields> && !kAccessible<Release, const kavo::Fields &>);
// A Fields tests true or false, but is not a bool anywhere a bool is taken.
static_assert(!std::is_convertible_v<kavo::Fields, bool>);

// Any mix of literal, pointer and std::string resolves, a view joins the
// predicates, and nothing throws.
static_assert(noexcept(kavo::is_equal("a", std::string())) && noexcept(kavo::is_equal(std::string(), "a")));
static_assert(noexcept(kavo::has_prefix(std::string_view(), "a")));
static_assert(noexcept(kavo::split(std::string(), ";")) && noexcept(kavo::field_count(";", std::string())));
static_assert(noexcept(kavo::split(std::string(), ';')) && noexcept(kavo::field_count("", ';')));
static_assert(noexcept(kavo::is_equal(std::string_view(), nullptr)));

// ---- Split ----

struct SplitCase {
    std::string str;  // may hold a NUL: the split sees the bytes before it
    const char *delim;
};

const SplitCase kSplitCases[] = {
    {"a;b;;c", ";"}, {"", ";"},          {";;", ";"},     {"   ", ";"},
    {"abc", ""},     {"a b,c", " ,"},    {";,a,;b;,", ",;"}, {"x\xff" "y\xff", "\xff"},
    {"aaa", "a"},    {"ab\0cd;e"s, ";"}, {"\0a;b"s, ";"},
};

// Everything a Fields shows agrees: size, the table data() gives C code,
// operator[] and the iterators, each field read as the view of its slot.
void expect_fields(const kavo::Fields &fields, const std::vector<std::string> &expected,
                   const std::string &what)
{
    ASSERT_EQ(fields.size(), expected.size()) << what;
    EXPECT_EQ(fields.empty(), expected.empty()) << what;
    ASSERT_NE(fields.data(), nullptr) << what;
    EXPECT_EQ(fields.data()[fields.size()], nullptr) << what;
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i], expected[i]) << what << " field " << i;
        EXPECT_EQ(fields[i].data(), fields.data()[i]) << what << " field " << i;
    }
    if (!expected.empty()) {
        EXPECT_EQ(fields.front(), expected.front()) << what;
        EXPECT_EQ(fields.back(), expected.back()) << what;
        EXPECT_EQ(fields.front().data(), fields.data()[0]) << what;
        EXPECT_EQ(fields.back().data(), fields.data()[fields.size() - 1]) << what;
    }
    EXPECT_EQ(std::distance(fields.begin(), fields.end()), std::ptrdiff_t(expected.size())) << what;
    EXPECT_TRUE(fields.cbegin() == fields.begin() && fields.cend() == fields.end()) << what;
    size_t i = 0;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it, ++i) {
        EXPECT_EQ(it->size(), expected[i].size()) << what << " field " << i;
        EXPECT_EQ(it->data(), fields.data()[i]) << what << " field " << i;
    }
    const std::vector<std::string> copied(fields.begin(), fields.end());
    EXPECT_EQ(copied, expected) << what;
    std::vector<std::string_view> walked;
    for (std::string_view field : fields)
        walked.push_back(field);
    EXPECT_EQ(walked, std::vector<std::string_view>(expected.begin(), expected.end())) << what;
}

TEST(Split, EveryArgumentMixGivesTheCFields)
{
    for (const SplitCase &c : kSplitCases) {
        const std::vector<std::string> expected = strtok_fields(c.str.c_str(), c.delim);
        const std::string delim = c.delim;
        const char *const str = c.str.c_str();
        const std::string what = '\'' + c.str + "' by '" + delim + '\'';

        const kavo::Fields splits[] = {kavo::split(str, c.delim), kavo::split(c.str, c.delim),
                                       kavo::split(str, delim), kavo::split(c.str, delim)};
        for (const kavo::Fields &fields : splits) {
            ASSERT_TRUE(fields) << what;
            EXPECT_TRUE(fields.has_value()) << what;
            expect_fields(fields, expected, what);
        }

        const std::optional<uint32_t> counts[] = {
            kavo::field_count(str, c.delim), kavo::field_count(c.str, c.delim),
            kavo::field_count(str, delim), kavo::field_count(c.str, delim)};
        for (const std::optional<uint32_t> &count : counts)
            EXPECT_EQ(count, std::optional<uint32_t>(uint32_t(expected.size()))) << what;

        // A delimiter of one byte, or none, as a char: '\0' names no byte,
        // as "" does.
        if (delim.size() <= 1) {
            const char byte = c.delim[0];
            const kavo::Fields by_char[] = {kavo::split(str, byte), kavo::split(c.str, byte)};
            for (const kavo::Fields &fields : by_char) {
                ASSERT_TRUE(fields) << what << " as a char";
                expect_fields(fields, expected, what + " as a char");
            }
            const std::optional<uint32_t> count = uint32_t(expected.size());
            EXPECT_EQ(kavo::field_count(str, byte), count) << what << " as a char";
            EXPECT_EQ(kavo::field_count(c.str, byte), count) << what << " as a char";
        }
    }
}

// The loop over the call itself: the Fields lives until the loop ends, and
// every field read in it is the C function's (a freed block read here fails
// the sanitized and memory-checked runs).
TEST(Split, LoopOverTheCallItself)
{
    for (const SplitCase &c : kSplitCases) {
        const std::vector<std::string> expected = strtok_fields(c.str.c_str(), c.delim);
        const std::string what = '\'' + c.str + "' by '" + c.delim + '\'';
        std::vector<std::string> from_string, from_pointer;
        for (std::string_view field : kavo::split(c.str, c.delim))
            from_string.emplace_back(field);
        for (std::string_view field : kavo::split(c.str.c_str(), std::string(c.delim)))
            from_pointer.emplace_back(field);
        EXPECT_EQ(from_string, expected) << what;
        EXPECT_EQ(from_pointer, expected) << what;
    }
    std::vector<std::string> by_char;
    for (std::string_view field : kavo::split("k1:v1::k2", ':'))
        by_char.emplace_back(field);
    EXPECT_EQ(by_char, (std::vector<std::string>{"k1", "v1", "k2"}));

    // A failed split is a loop that runs no time.
    size_t seen = 0;
    for (std::string_view field : kavo::split(static_cast<const char *>(nullptr), ";"))
        seen += field.size() + 1;
    EXPECT_EQ(seen, 0u);
}

// Code written for an optional result: test it, then * and ->.
TEST(Split, NamedResultReadsAsAnOptional)
{
    std::vector<std::string_view> walked;
    size_t size = 0;
    if (auto fields = kavo::split("k1=v1&k2=v2", "&")) {
        for (std::string_view field : *fields)
            walked.push_back(field);
        size = fields->size();
        EXPECT_EQ(&fields.value(), &fields);
        EXPECT_EQ(&*fields, &fields);
        EXPECT_EQ(fields->data(), fields.data());
        EXPECT_EQ(walked, (std::vector<std::string_view>{"k1=v1", "k2=v2"}));
    } else {
        ADD_FAILURE() << "split failed";
    }
    EXPECT_EQ(size, 2u);

    // Held in a std::optional it is always engaged, failed or not: the
    // Fields inside answers.
    const std::optional<kavo::Fields> failed = kavo::split(static_cast<const char *>(nullptr), ";");
    const std::optional<kavo::Fields> empty = kavo::split(";;", ";");
    ASSERT_TRUE(failed.has_value() && empty.has_value());
    EXPECT_FALSE(failed && *failed);
    EXPECT_TRUE(empty && *empty);
}

TEST(Split, IteratorsAreRandomAccess)
{
    const kavo::Fields fields = kavo::split("a;bb;ccc;dddd", ";");
    ASSERT_TRUE(fields);
    const kavo::Fields::const_iterator first = fields.begin(), last = fields.end();
    EXPECT_EQ(last - first, 4);
    EXPECT_EQ(first[2], "ccc");
    EXPECT_EQ(*(first + 1), "bb");
    EXPECT_EQ(*(3 + first), "dddd");
    EXPECT_EQ(*(last - 1), "dddd");
    kavo::Fields::const_iterator it = first;
    EXPECT_EQ(*it++, "a");
    EXPECT_EQ(*it, "bb");
    EXPECT_EQ(*++it, "ccc");
    EXPECT_EQ(*it--, "ccc");
    EXPECT_EQ(*--it, "a");
    it += 3;
    EXPECT_EQ(*it, "dddd");
    it -= 2;
    EXPECT_EQ(*it, "bb");
    EXPECT_TRUE(first < it && it > first && first <= first && it >= it && it != first);
    EXPECT_FALSE(it < first || first > it || it <= first || first >= it || it == first);

    EXPECT_EQ(std::find(first, last, "ccc") - first, 2);
    EXPECT_EQ(std::lower_bound(first, last, "c") - first, 2);
    EXPECT_EQ(std::count_if(first, last, [](std::string_view field) { return field.size() > 1; }), 3);
}

// The legacy algorithms take the iterator by its category; in C++20 the
// range algorithms and views take it by its concept. Both walk every field,
// forward and back.
TEST(Split, IteratorsServeTheStandardAlgorithms)
{
    const std::vector<std::string_view> forward = {"a", "bb", "ccc", "dddd"};
    const std::vector<std::string_view> backward(forward.rbegin(), forward.rend());
    const kavo::Fields fields = kavo::split("a;bb;;ccc;dddd;", ";");
    ASSERT_TRUE(fields);
    EXPECT_EQ(std::distance(fields.begin(), fields.end()), 4);
    EXPECT_EQ(std::distance(fields.end(), fields.end()), 0);
    EXPECT_EQ(std::next(fields.begin(), 3)->size(), 4u);
    const std::reverse_iterator<kavo::Fields::const_iterator> rbegin(fields.end()), rend(fields.begin());
    EXPECT_EQ(std::vector<std::string_view>(rbegin, rend), backward);
    EXPECT_EQ(rend - rbegin, 4);
    EXPECT_EQ(rbegin[1], "ccc");
    EXPECT_EQ(rbegin->size(), 4u);
    EXPECT_EQ(std::vector<std::string_view>(fields.begin(), fields.end()), forward);
    std::vector<std::string_view> copied(4);
    std::copy_backward(fields.begin(), fields.end(), copied.end());
    EXPECT_EQ(copied, forward);
#if __cplusplus >= 202002L
    EXPECT_EQ(std::ranges::distance(fields), 4);
    EXPECT_EQ(std::ranges::size(fields), 4u);
    EXPECT_EQ(std::ranges::find(fields, "ccc") - fields.begin(), 2);
    std::vector<std::string_view> reversed;
    std::ranges::reverse_copy(fields, std::back_inserter(reversed));
    EXPECT_EQ(reversed, backward);
    EXPECT_EQ(*std::ranges::prev(fields.end(), 2), "ccc");
    EXPECT_EQ(std::ranges::next(fields.begin(), 2, fields.end())[1], "dddd");
#endif

    const kavo::Fields none = kavo::split(";;", ";");
    EXPECT_EQ(std::distance(none.begin(), none.end()), 0);
    EXPECT_EQ(std::make_reverse_iterator(none.end()), std::make_reverse_iterator(none.begin()));
}

// ---- Ownership ----

TEST(Fields, MovesCarryTheBlock)
{
    kavo::Fields source = kavo::split("a;b", ";");
    ASSERT_TRUE(source);
    char **const block = source.data();

    // A moved-from Fields owns nothing: false, empty, frees nothing.
    kavo::Fields moved(std::move(source));
    EXPECT_TRUE(moved);
    EXPECT_EQ(moved.data(), block);
    expect_fields(moved, {"a", "b"}, "moved");
    EXPECT_FALSE(source);
    EXPECT_FALSE(source.has_value());
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.begin(), source.end());

    // Onto a live Fields: its old block is freed (a leak would fail the
    // checked runs), and it shows the new one.
    kavo::Fields other = kavo::split("x y z", " ");
    ASSERT_TRUE(other);
    char **const other_block = other.data();
    moved = std::move(other);
    EXPECT_EQ(moved.data(), other_block);
    expect_fields(moved, {"x", "y", "z"}, "assigned");
    EXPECT_FALSE(other);
    EXPECT_EQ(other.data(), nullptr);
    EXPECT_EQ(other.size(), 0u);

    // Onto itself: keeps the block and frees nothing.
    kavo::Fields &same = moved;
    moved = std::move(same);
    EXPECT_EQ(moved.data(), other_block);
    expect_fields(moved, {"x", "y", "z"}, "self-assigned");

    // Onto a Fields that owns nothing, and back into a moved-from one; a
    // split assigned straight onto a live Fields frees the old block.
    kavo::Fields owner;
    EXPECT_FALSE(owner);
    EXPECT_EQ(owner.data(), nullptr);
    EXPECT_TRUE(owner.empty());
    owner = std::move(moved);
    EXPECT_EQ(owner.data(), other_block);
    source = std::move(owner);
    EXPECT_EQ(source.data(), other_block);
    EXPECT_EQ(owner.data(), nullptr);
    source = kavo::split("q", ";");
    expect_fields(source, {"q"}, "split assigned");
}

TEST(Fields, ReleaseHandsTheBlockToTheCaller)
{
    for (const char *str : {"k1=v1&k2=v2", "&&"}) {
        kavo::Fields fields = kavo::split(str, "&");
        ASSERT_TRUE(fields);
        char **const block = fields.data();
        const size_t count = fields.size();
        char **released = fields.release();
        EXPECT_EQ(released, block) << str;
        EXPECT_FALSE(fields) << str;
        EXPECT_EQ(fields.data(), nullptr) << str;
        EXPECT_TRUE(fields.empty()) << str;
        EXPECT_EQ(fields.begin(), fields.end()) << str;
        EXPECT_EQ(released[count], nullptr) << str;
        free(released);  // the caller's one free; the Fields frees nothing
    }
    // Straight from the call, for C code that keeps the table.
    char **const released = kavo::split("a b", " ").release();
    ASSERT_NE(released, nullptr);
    EXPECT_STREQ(released[1], "b");
    EXPECT_EQ(released[2], nullptr);
    free(released);
}

// A block stored by the C function, adopted and freed by the Fields.
TEST(Fields, AdoptsABlockFromC)
{
    char **array = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(RIZ_TransString2Array("k1=v1&k2=v2", "&", &array, &count), 0);
    const kavo::Fields fields(array, count);
    EXPECT_TRUE(fields);
    EXPECT_EQ(fields.data(), array);
    expect_fields(fields, {"k1=v1", "k2=v2"}, "adopted");
}

// A failed split owns nothing and is false; a string without fields is a
// split that succeeded, true and empty, with a block holding just the null
// slot. Both loop no time.
TEST(Fields, FailureIsFalseAndNoFieldsIsTrue)
{
    const char *const null = nullptr;
    const struct {
        const char *str;
        const char *delim;
        bool succeeds;
    } cases[] = {
        {"", ";", true}, {";;;", ";", true}, {"   ", " \t", true}, {"", "", true},
        {null, ";", false}, {"a;b", null, false}, {null, null, false},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.str ? c.str : "(null)") + " by " +
                                 (c.delim ? c.delim : "(null)");
        const kavo::Fields fields = kavo::split(c.str, c.delim);
        EXPECT_EQ(static_cast<bool>(fields), c.succeeds) << what;
        EXPECT_EQ(fields.has_value(), c.succeeds) << what;
        EXPECT_TRUE(fields.empty()) << what;
        EXPECT_EQ(fields.begin(), fields.end()) << what;
        if (c.succeeds) {
            ASSERT_NE(fields.data(), nullptr) << what;
            EXPECT_EQ(fields.data()[0], nullptr) << what;
        } else {
            EXPECT_EQ(fields.data(), nullptr) << what;
        }
        EXPECT_EQ(kavo::field_count(c.str, c.delim).has_value(), c.succeeds) << what;
    }
}

// The iterators only read; the slot table is reordered through data(), and
// every way of reading the fields then shows the new order. The block is
// still freed whole (a slot freed on its own would fail the checked runs).
TEST(Fields, SortedThroughTheTable)
{
    const struct {
        const char *str;
        std::vector<std::string> sorted;
    } cases[] = {
        {"pear;apple;fig;apple", {"apple", "apple", "fig", "pear"}},
        {"b", {"b"}},
        {";;", {}},
        {"z;y;x;w;v;u;t;s;r;q;p", {"p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"}},
    };
    const auto by_bytes = [](const char *a, const char *b) { return std::strcmp(a, b) < 0; };
    for (const auto &c : cases) {
        kavo::Fields fields = kavo::split(c.str, ";");
        ASSERT_TRUE(fields) << c.str;
        std::sort(fields.data(), fields.data() + fields.size(), by_bytes);
        EXPECT_TRUE(std::is_sorted(fields.begin(), fields.end())) << c.str;
        expect_fields(fields, c.sorted, c.str);
    }
}

// How a read of a Fields out of its preconditions ends the program: one
// line naming the call, then abort, where it would otherwise read past the
// table or through the null table of a failed split, or hand a failed split
// on as if it had fields.
struct Misread {
    enum class Read { kFront, kBack, kIndex, kDeref, kArrow, kValue } read;
    const char *str;       // split by ';'; null for a failed split
    std::size_t index;     // for kIndex
    const char *message;   // POSIX extended regular expression
};

// The size of what the read gives, through the const overload or the other.
std::size_t read_size(kavo::Fields &fields, const Misread &misread, bool as_const)
{
    const kavo::Fields &seen = fields;
    switch (misread.read) {
    case Misread::Read::kFront:
        return fields.front().size();
    case Misread::Read::kBack:
        return fields.back().size();
    case Misread::Read::kIndex:
        return fields[misread.index].size();
    case Misread::Read::kDeref:
        return as_const ? (*seen).size() : (*fields).size();
    case Misread::Read::kArrow:
        return as_const ? seen->size() : fields->size();
    case Misread::Read::kValue:
        break;
    }
    return as_const ? seen.value().size() : fields.value().size();
}

// *, -> and value() have an overload for a const Fields and one for the
// other; front, back and operator[] the const one alone, read once.
bool has_both_overloads(Misread::Read read)
{
    return read == Misread::Read::kDeref || read == Misread::Read::kArrow ||
           read == Misread::Read::kValue;
}

void expect_abort(const Misread &misread)
{
    for (bool as_const : {false, true}) {
        if (as_const && !has_both_overloads(misread.read))
            break;
        kavo::Fields fields = kavo::split(misread.str, ";");
        // The size leaves as the exit status, so that the read is made.
        EXPECT_EXIT(std::exit(static_cast<int>(read_size(fields, misread, as_const))),
                    testing::KilledBySignal(SIGABRT), misread.message)
            << "split of " << (misread.str ? misread.str : "(null)") << ", for " << misread.message
            << (as_const ? ", const" : "");
    }
}

const char *const kFailed = nullptr;

// value() on a failed split ends the program in every build, as
// std::optional's value() reports an empty one whatever the build.
TEST(Fields, ValueOfAFailedSplitAborts)
{
    expect_abort({Misread::Read::kValue, kFailed, 0, "kavo::Fields::value\\(\\): the split failed\n"});
}

// This program is built with the checks unless KAVO_ASSERTIONS (then 0)
// leaves them out.
#ifndef KAVO_ASSERTIONS
// The checks: every read within the preconditions is left alone, as the
// other tests, built with the checks here, show.
TEST(Fields, CheckedAccessorsAbortWithTheCall)
{
    using Read = Misread::Read;
    const Misread cases[] = {
        {Read::kFront, kFailed, 0, "kavo::Fields::front\\(\\): the result is empty\n"},
        {Read::kFront, ";;", 0, "kavo::Fields::front\\(\\): the result is empty\n"},
        {Read::kBack, kFailed, 0, "kavo::Fields::back\\(\\): the result is empty\n"},
        {Read::kBack, ";;", 0, "kavo::Fields::back\\(\\): the result is empty\n"},
        {Read::kIndex, kFailed, 0, "kavo::Fields::operator\\[\\]\\(0\\): the result has 0 fields\n"},
        {Read::kIndex, ";;", 0, "kavo::Fields::operator\\[\\]\\(0\\): the result has 0 fields\n"},
        {Read::kIndex, "a;b;c", 3, "kavo::Fields::operator\\[\\]\\(3\\): the result has 3 fields\n"},
        {Read::kIndex, "a;b;c", SIZE_MAX,
         "kavo::Fields::operator\\[\\]\\([0-9]{10,}\\): the result has 3 fields\n"},
        {Read::kDeref, kFailed, 0, "kavo::Fields::operator\\*\\(\\): the split failed\n"},
        {Read::kArrow, kFailed, 0, "kavo::Fields::operator->\\(\\): the split failed\n"},
    };
    for (const Misread &c : cases)
        expect_abort(c);
}
#else
// Without the checks, * and -> on a failed split give the Fields, which
// reads as no fields.
TEST(Fields, UncheckedOptionalAccessorsGiveTheFailedFields)
{
    kavo::Fields failed = kavo::split(kFailed, ";");
    const kavo::Fields &seen = failed;
    ASSERT_FALSE(failed);
    EXPECT_EQ(&*failed, &failed);
    EXPECT_EQ(&*seen, &failed);
    EXPECT_EQ(failed->size(), 0u);
    EXPECT_TRUE(seen->empty());
}
#endif

// ---- Copy ----

TEST(Copy, HoldsTheCCopy)
{
    for (const std::string &str : {""s, "hello"s, "a;b\xff"s, "  "s, "ab\0cd"s}) {
        const char *const c_str = str.c_str();
        for (const auto &copy : {kavo::copy(c_str), kavo::copy(str)}) {
            ASSERT_NE(copy, nullptr) << str;
            EXPECT_NE(copy.get(), c_str);
            EXPECT_STREQ(copy.get(), c_str);
        }
    }
}

// ---- Predicates ----

// Views of the same bytes: over a heap block of exactly their size, where a
// memory checker sees any read past the end, and followed by a byte that
// changes the answer if a read goes past the view's end.
class ViewsOf {
public:
    explicit ViewsOf(const std::string &bytes)
        : exact_(new char[bytes.size()]), size_(bytes.size())
    {
        std::copy(bytes.begin(), bytes.end(), exact_.get());
        for (const char next : {'x', ' ', '1', '.'})
            padded_.push_back(bytes + next);
    }
    std::vector<std::string_view> all() const
    {
        std::vector<std::string_view> views{std::string_view(exact_.get(), size_)};
        for (const std::string &padded : padded_)
            views.emplace_back(padded.data(), size_);
        return views;
    }

private:
    std::unique_ptr<char[]> exact_;
    size_t size_;
    std::vector<std::string> padded_;
};

struct PairCase {
    std::string a;
    std::string b;
};

// Pairs for every predicate: a alone for the one-argument ones. NULs inside
// end the C strings early; the views must answer for the bytes before them.
const PairCase kPairs[] = {
    {"", ""},
    {"abc", "abc"},
    {"abc", "abd"},
    {"abc", "ab"},
    {"ab", "abc"},
    {"abc", "ABC"},
    {"file.txt", ".txt"},
    {"file.txt", "file.txt"},
    {".txt", "file.txt"},
    {"a.txt ", "txt "},
    {"  ", "  "},
    {" abc", " a"},
    {"abc", " "},
    {"a\t", "\t"},
    {" \t\r\n\v\f", " "},
    {"x\xff", "\xff"},
    {"\xff" "a", "\xff"},
    {"\xa0", "\xa0"},
    {"0123456789", "01"},
    {"007", "7"},
    {"12a", "a"},
    {"-1", "1"},
    {"1\xb9", "\xb9"},
    {"ab\0cd"s, "ab"},
    {"ab", "ab\0cd"s},
    {"ab\0cd"s, "ab\0xy"s},
    {"ab\0cd"s, "cd"},
    {"ab\0cd"s, "b\0d"s},
    {"12\0x"s, "2"},
    {"  \0x"s, "\0x"s},
    {"\0abc"s, "abc"},
    {"a\0"s, "a"},
    {"x.txt\0"s, ".txt\0"s},
};

struct CAnswers {
    bool equal, blank, digits, prefix, suffix;
};

CAnswers c_answers(const char *a, const char *b)
{
    return {RIZ_IsStringEqual(a, b) == 1, RIZ_IsSpaceString(a) == 1, RIZ_IsDigitString(a) == 1,
            RIZ_IsPrefixString(a, b) == 1, RIZ_IsPostfixString(a, b) == 1};
}

// One argument mix's answers, in the order of CAnswers.
template <typename A, typename B>
void expect_answers(const A &a, const B &b, const CAnswers &c, const std::string &what)
{
    EXPECT_EQ(kavo::is_equal(a, b), c.equal) << what;
    EXPECT_EQ(kavo::is_blank(a), c.blank) << what;
    EXPECT_EQ(kavo::is_digits(a), c.digits) << what;
    EXPECT_EQ(kavo::has_prefix(a, b), c.prefix) << what;
    EXPECT_EQ(kavo::has_suffix(a, b), c.suffix) << what;
}

std::string printable(const std::string &bytes)
{
    std::string shown;
    for (const char byte : bytes) {
        static const char kHex[] = "0123456789abcdef";
        if (byte >= 0x20 && byte < 0x7f)
            shown += byte;
        else
            shown += {'\\', 'x', kHex[(byte >> 4) & 0xf], kHex[byte & 0xf]};
    }
    return shown;
}

TEST(Predicates, EveryArgumentKindGivesTheCAnswer)
{
    for (const PairCase &c : kPairs) {
        const CAnswers expected = c_answers(c.a.c_str(), c.b.c_str());
        const std::string what = '\'' + printable(c.a) + "' '" + printable(c.b) + '\'';
        const char *const a = c.a.c_str();
        const char *const b = c.b.c_str();
        expect_answers(a, b, expected, what + " pointers");
        expect_answers(c.a, c.b, expected, what + " strings");
        expect_answers(c.a, b, expected, what + " string, pointer");
        expect_answers(a, c.b, expected, what + " pointer, string");
        const ViewsOf a_views(c.a), b_views(c.b);
        for (const std::string_view a_view : a_views.all()) {
            for (const std::string_view b_view : b_views.all())
                expect_answers(a_view, b_view, expected, what + " views");
            expect_answers(a_view, c.b, expected, what + " view, string");
        }
        for (const std::string_view b_view : b_views.all())
            expect_answers(c.a, b_view, expected, what + " string, view");
    }
}

TEST(Predicates, LiteralsResolveWithEveryKind)
{
    const std::string file = "file.txt";
    const std::string_view view = file;
    EXPECT_TRUE(kavo::is_equal("file.txt", file));
    EXPECT_TRUE(kavo::is_equal(file, "file.txt"));
    EXPECT_TRUE(kavo::is_equal(view, "file.txt"));
    EXPECT_TRUE(kavo::has_suffix(file, ".txt"));
    EXPECT_TRUE(kavo::has_suffix(view, ".txt"));
    EXPECT_TRUE(kavo::has_prefix("file.txt", view.substr(0, 4)));
    EXPECT_TRUE(kavo::is_blank(" \t"));
    EXPECT_TRUE(kavo::is_digits("0042"));
    EXPECT_FALSE(kavo::has_prefix(view.substr(0, 3), "file"));
}

// A view is never null: an empty one, even with a null data(), is "".
TEST(Predicates, EmptyViewIsTheEmptyString)
{
    const std::string_view empty;
    ASSERT_EQ(empty.data(), nullptr);
    const CAnswers expected = c_answers("", "");
    expect_answers(empty, empty, expected, "empty views");
    EXPECT_EQ(kavo::has_prefix("a", empty), RIZ_IsPrefixString("a", "") == 1);
    EXPECT_EQ(kavo::has_suffix(empty, "a"), RIZ_IsPostfixString("", "a") == 1);
}

// Loads a locale object by way of setlocale, which (unlike newlocale) leaves
// nothing for the leak checkers; the global locale ends as "C".
locale_t load_locale(const char *name)
{
    if (setlocale(LC_ALL, name) == nullptr)
        return nullptr;
    const locale_t loaded = duplocale(LC_GLOBAL_LOCALE);
    setlocale(LC_ALL, "C");
    return loaded;
}

// The view forms classify bytes themselves: every byte, in the "C" locale
// and in the test locales (where 0xA0 and the Latin-1 letters differ),
// must be classified as the library does.
TEST(Predicates, ViewsClassifyEveryByteAsTheLibraryDoes)
{
    for (const char *name : {"C", "de_DE.ISO-8859-1", "de_DE.ISO-8859-1@nbsp"}) {
        const locale_t locale = load_locale(name);
        ASSERT_NE(locale, nullptr) << name << ": compiled test locales missing; is LOCPATH set?";
        const locale_t previous = uselocale(locale);
        for (int value = 1; value <= 0xff; ++value) {
            const char byte = static_cast<char>(value);
            const std::string one(1, byte);
            for (const std::string &str : {one, " " + one, one + " ", "7" + one, one + "7", one + one}) {
                const std::string what = std::string(name) + " '" + printable(str) + '\'';
                const CAnswers expected = c_answers(str.c_str(), one.c_str());
                expect_answers(std::string_view(str), std::string_view(one), expected, what);
            }
        }
        uselocale(previous);
        freelocale(locale);
    }
}

// ---- Editors ----

struct EditCase {
    std::string before;
    std::string trimmed;
    std::string without_line_ending;
    std::string upper;  // all bytes, NULs included
};

// The std::string after each edit, size included. Trim and line endings
// work on the C string (the bytes before a NUL) and drop the rest.
const EditCase kEdits[] = {
    {"", "", "", ""},
    {"abc", "abc", "abc", "ABC"},
    {"  a b  ", "a b", "  a b  ", "  A B  "},
    {"\t a\tb \n", "a\tb", "\t a\tb ", "\t A\tB \n"},
    {"   ", "", "   ", "   "},
    {"x\r\n", "x", "x", "X\r\n"},
    {"ab\n", "ab", "ab", "AB\n"},
    {"ab\r", "ab", "ab", "AB\r"},
    {"abc\n\n", "abc", "abc\n", "ABC\n\n"},
    {"ab\n\r", "ab", "ab\n", "AB\n\r"},
    {"ab\r\r", "ab", "ab\r", "AB\r\r"},
    {"\n\r\n", "", "\n", "\n\r\n"},
    // Length 2: only the last byte is looked at. Length 1: left alone.
    {"\r\n", "", "\r", "\r\n"},
    {"\n\r", "", "\n", "\n\r"},
    {"a\n", "a", "a", "A\n"},
    {"\n", "", "\n", "\n"},
    {"q", "q", "q", "Q"},
    {"z{@[`", "z{@[`", "z{@[`", "Z{@[`"},
    {"\xa0 x \xe9", "\xa0 x \xe9", "\xa0 x \xe9", "\xa0 X \xe9"},
    {"  ab\0cd  \n"s, "ab", "  ab", "  AB\0CD  \n"s},
    {"x\n\0y\n"s, "x", "x", "X\n\0Y\n"s},
    {"x\r\n\0"s, "x", "x", "X\r\n\0"s},
    {"\0abc"s, "", "", "\0ABC"s},
};

TEST(Editors, StdStringSizesAfterEachEdit)
{
    for (const EditCase &c : kEdits) {
        const std::string what = '\'' + printable(c.before) + '\'';
        std::string trimmed = c.before, without_line_ending = c.before, upper = c.before;
        kavo::trim(trimmed);
        kavo::remove_last_line_ending(without_line_ending);
        kavo::to_upper(upper);
        EXPECT_EQ(trimmed, c.trimmed) << what;
        EXPECT_EQ(without_line_ending, c.without_line_ending) << what;
        EXPECT_EQ(upper, c.upper) << what;

        // The table is the C functions' own result: the C string they leave
        // in a buffer, and for upper-casing every byte.
        std::vector<char> buffer(c.before.begin(), c.before.end());
        buffer.push_back('\0');
        ASSERT_EQ(RIZ_StringTrim(buffer.data()), 0);
        EXPECT_EQ(std::string(buffer.data()), c.trimmed) << what;
        buffer.assign(c.before.begin(), c.before.end());
        buffer.push_back('\0');
        RIZ_RemoveLastRn(buffer.data());
        EXPECT_EQ(std::string(buffer.data()), c.without_line_ending) << what;
        if (!c.before.empty()) {
            buffer.assign(c.before.begin(), c.before.end());
            ASSERT_EQ(RIZ_StringToUpper(buffer.data(), uint32_t(buffer.size())), 0);
            EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.upper) << what;
        }
    }
}

// The char * forms answer as the C functions do, status as a bool.
TEST(Editors, CharPointerFormsAnswerTheCStatus)
{
    char line[] = " ab\r\n";
    kavo::remove_last_line_ending(line);
    EXPECT_STREQ(line, " ab");
    EXPECT_TRUE(kavo::trim(line));
    EXPECT_STREQ(line, "ab");
    EXPECT_TRUE(kavo::to_upper(line, 1));
    EXPECT_STREQ(line, "Ab");
    EXPECT_FALSE(kavo::to_upper(line, 0));
    EXPECT_STREQ(line, "Ab");
}

// ---- Null pointers ----

// A null argument in each place of each call, beside each kind of the other
// argument, against the C function given the same strings. The null comes
// as a const char *, a char * and the literal nullptr; a null pointer beside
// a view gets what the C function answers for the null pointer beside the
// view's C string.

// The other argument of a call that has a null one.
const std::string kBesideNull[] = {"", "a", " \t", "07", "abc", "ab\0cd"s};

template <typename Check>
void for_each_null_kind(const Check &check)
{
    check(static_cast<const char *>(nullptr), "const char * null");
    check(static_cast<char *>(nullptr), "char * null");
    check(nullptr, "nullptr");
}

// A predicate of two strings: the kavo function beside the C function.
template <typename Kavo>
struct TwoStringPredicate {
    const char *name;
    int32_t (*c)(const char *, const char *);
    Kavo kavo;
};

template <typename Kavo>
TwoStringPredicate<Kavo> two_string_predicate(const char *name,
                                              int32_t (*c)(const char *, const char *), Kavo kavo)
{
    return {name, c, kavo};
}

template <typename Kavo, typename Null>
void expect_null_in_each_place(const TwoStringPredicate<Kavo> &p, Null null, const std::string &other,
                               const std::string &what)
{
    const char *const pointer = other.c_str();
    const std::string_view view = other;
    const std::string in = what + ' ' + p.name + " beside '" + printable(other) + "' as ";
    const bool null_first = p.c(nullptr, pointer) == 1;
    const bool null_second = p.c(pointer, nullptr) == 1;
    EXPECT_EQ(p.kavo(null, pointer), null_first) << in << "pointer";
    EXPECT_EQ(p.kavo(null, other), null_first) << in << "string";
    EXPECT_EQ(p.kavo(null, view), null_first) << in << "view";
    EXPECT_EQ(p.kavo(pointer, null), null_second) << in << "pointer";
    EXPECT_EQ(p.kavo(other, null), null_second) << in << "string";
    EXPECT_EQ(p.kavo(view, null), null_second) << in << "view";
    EXPECT_EQ(p.kavo(null, null), p.c(nullptr, nullptr) == 1) << what << ' ' << p.name << " both";
}

TEST(NullPointers, PredicatesAnswerAsTheCFunctionsBesideEveryKind)
{
    const auto predicates = std::make_tuple(
        two_string_predicate("is_equal", RIZ_IsStringEqual,
                             [](const auto &a, const auto &b) { return kavo::is_equal(a, b); }),
        two_string_predicate("has_prefix", RIZ_IsPrefixString,
                             [](const auto &a, const auto &b) { return kavo::has_prefix(a, b); }),
        two_string_predicate("has_suffix", RIZ_IsPostfixString,
                             [](const auto &a, const auto &b) { return kavo::has_suffix(a, b); }));
    for_each_null_kind([&](auto null, const char *what) {
        for (const std::string &other : kBesideNull)
            std::apply([&](const auto &...p) { (expect_null_in_each_place(p, null, other, what), ...); },
                       predicates);
        EXPECT_EQ(kavo::is_blank(null), RIZ_IsSpaceString(nullptr) == 1) << what;
        EXPECT_EQ(kavo::is_digits(null), RIZ_IsDigitString(nullptr) == 1) << what;
    });
}

TEST(NullPointers, EditorsCopiesAndSplitsAnswerAsTheCFunctions)
{
    for_each_null_kind([](auto null, const char *what) {
        EXPECT_EQ(kavo::copy(null), nullptr) << what;

        // A count and a split answer alike: the C function's failure, or
        // its success.
        const auto expect_c_answer = [&](const auto &str, const auto &delim, const char *c_str,
                                      const char *c_delim, const std::string &where) {
            uint32_t count = 0;
            const bool c_fails = RIZ_GetStringFieldCount(c_str, c_delim, &count) != 0;
            EXPECT_EQ(!kavo::field_count(str, delim).has_value(), c_fails) << what << where;
            EXPECT_EQ(!kavo::split(str, delim), c_fails) << what << where;
        };
        for (const std::string &other : kBesideNull) {
            const char *const pointer = other.c_str();
            const std::string where = " beside '" + printable(other) + "' as ";
            expect_c_answer(null, pointer, nullptr, pointer, where + "pointer delim");
            expect_c_answer(null, other, nullptr, pointer, where + "string delim");
            expect_c_answer(pointer, null, pointer, nullptr, where + "pointer str");
            expect_c_answer(other, null, pointer, nullptr, where + "string str");
        }
        expect_c_answer(null, ':', nullptr, ":", " by a char");
        expect_c_answer(null, null, nullptr, nullptr, " both");
    });

    // The editors take a char *.
    char *const no_buffer = nullptr;
    EXPECT_EQ(kavo::trim(no_buffer), RIZ_StringTrim(nullptr) == 0);
    EXPECT_EQ(kavo::trim(nullptr), RIZ_StringTrim(nullptr) == 0);
    EXPECT_EQ(kavo::to_upper(no_buffer, 3), RIZ_StringToUpper(nullptr, 3) == 0);
    EXPECT_EQ(kavo::to_upper(nullptr, 3), RIZ_StringToUpper(nullptr, 3) == 0);
    kavo::remove_last_line_ending(no_buffer);  // ignored, as by the C function
    kavo::remove_last_line_ending(nullptr);
}


// ---- Every field: split_all ----

using std::string_view_literals::operator""sv;

#if __cplusplus >= 202002L
static_assert(std::forward_iterator<kavo::SplitAll<std::string_view>::iterator>);
static_assert(std::ranges::forward_range<const kavo::SplitAll<std::string> &>);
#endif
static_assert(noexcept(kavo::split_all(std::string(), ':')) &&
              noexcept(kavo::split_all(std::string_view(), ":", 1)));
static_assert(std::is_same_v<decltype(kavo::split_all(std::string(), ':')), kavo::SplitAll<std::string>>);
static_assert(std::is_same_v<decltype(kavo::split_all(std::declval<const std::string &>(), ':')),
                             kavo::SplitAll<std::string_view>>);

constexpr std::size_t kNoMax = std::numeric_limits<std::size_t>::max();

struct SplitAllCase {
    std::string_view str;     // may hold NULs, which are bytes like any other
    std::string_view delims;  // a set, read up to its first NUL
    std::size_t max;
    std::vector<std::string_view> fields;
};

const SplitAllCase kSplitAllCases[] = {
    {"", ":", kNoMax, {""}},
    {":", ":", kNoMax, {"", ""}},
    {":::", ":", kNoMax, {"", "", "", ""}},
    {":a:", ":", kNoMax, {"", "a", ""}},
    {"root:x:0:0::/root:/bin/bash", ":", kNoMax, {"root", "x", "0", "0", "", "/root", "/bin/bash"}},
    {"a:b:c", ":", 0, {"a:b:c"}},
    {"a:b:c", ":", 1, {"a", "b:c"}},
    {"a:b:c", ":", 2, {"a", "b", "c"}},
    {"a:b:c", ":", 7, {"a", "b", "c"}},
    {"::", ":", 1, {"", ":"}},
    {"", ":", 0, {""}},
    {"key=value=with=equals", "=", 1, {"key", "value=with=equals"}},
    {"a\0b:c\0"sv, ":", kNoMax, {"a\0b"sv, "c\0"sv}},
    {"\0:\0"sv, ":", kNoMax, {"\0"sv, "\0"sv}},
    {"a b,c", " ,", kNoMax, {"a", "b", "c"}},
    {" ,a, ", ", ", kNoMax, {"", "", "a", "", ""}},
    {"a, b,c", ", ", 2, {"a", "", "b,c"}},
    {"a;;b", ";;", kNoMax, {"a", "", "b"}},
    {"abc", "", kNoMax, {"abc"}},
    {"a:b", "\0:"sv, kNoMax, {"a:b"}},
    {"a:b;c", ":\0;"sv, kNoMax, {"a", "b;c"}},
    {"x\xff" "y\x80z", "\xff\x80", kNoMax, {"x", "y", "z"}},
};

template <typename Range>
std::vector<std::string_view> fields_of(const Range &range)
{
    return std::vector<std::string_view>(range.begin(), range.end());
}

// Every kind of string and delimiter set gives the same fields; those of a
// borrowed string are views of its own bytes.
TEST(SplitAll, EveryFieldOfEveryArgumentKind)
{
    for (const SplitAllCase &c : kSplitAllCases) {
        const std::string what = '\'' + printable(std::string(c.str)) + "' by '" +
                                 printable(std::string(c.delims)) + "' max " + std::to_string(c.max);
        const std::string str(c.str), delims(c.delims);
        // Each range beside the bytes it reads.
        std::vector<std::pair<kavo::SplitAll<std::string_view>, std::string_view>> borrowed = {
            {kavo::split_all(c.str, c.delims, c.max), c.str},
            {kavo::split_all(str, c.delims, c.max), str},
            {kavo::split_all(c.str, delims, c.max), c.str},
            {kavo::split_all(c.str, delims.c_str(), c.max), c.str}};
        if (c.delims.size() == 1)
            borrowed.emplace_back(kavo::split_all(c.str, c.delims[0], c.max), c.str);
        for (const auto &[range, bytes] : borrowed) {
            EXPECT_EQ(fields_of(range), c.fields) << what;
            for (const std::string_view field : range)
                EXPECT_TRUE(field.data() >= bytes.data() &&
                            field.data() + field.size() <= bytes.data() + bytes.size())
                    << what;
        }
        // A C string is read to its terminator, a std::string kept by the
        // range when it is a temporary.
        if (c.str.find('\0') == std::string_view::npos) {
            EXPECT_EQ(fields_of(kavo::split_all(str.c_str(), delims, c.max)), c.fields) << what;
        }
        const auto kept = kavo::split_all(std::string(c.str), delims, c.max);
        EXPECT_EQ(fields_of(kept), c.fields) << what;
        EXPECT_EQ(kept.to<std::vector<std::string>>(),
                  std::vector<std::string>(c.fields.begin(), c.fields.end()))
            << what;
        if (c.max == kNoMax) {
            EXPECT_EQ(fields_of(kavo::split_all(c.str, delims)), c.fields) << what;
        }
    }
}

TEST(SplitAll, NullStringOrSetHasNoFields)
{
    const char *const null = nullptr;
    EXPECT_TRUE(fields_of(kavo::split_all(null, ":")).empty());
    EXPECT_TRUE(fields_of(kavo::split_all(nullptr, ':')).empty());
    EXPECT_TRUE(fields_of(kavo::split_all("a:b", null)).empty());
    EXPECT_TRUE(fields_of(kavo::split_all(std::string("a:b"), nullptr, 1)).empty());
    EXPECT_TRUE(fields_of(kavo::SplitAll<std::string_view>()).empty());
    // An empty view is the empty string, even with a null data().
    EXPECT_EQ(fields_of(kavo::split_all(std::string_view(), ':')), std::vector<std::string_view>{""});
}

// A loop over a temporary string reads the range's own copy of it.
TEST(SplitAll, LoopOverATemporaryString)
{
    const auto read_line = [] { return std::string(64, ':'); };
    std::size_t fields = 0;
    for (const std::string_view field : kavo::split_all(read_line(), ':')) {
        EXPECT_TRUE(field.empty());
        ++fields;
    }
    EXPECT_EQ(fields, 65u);
    const auto copies = kavo::split_all(read_line(), ':', 1).to<std::vector<std::string>>();
    EXPECT_EQ(copies, (std::vector<std::string>{"", std::string(63, ':')}));
}

}  // namespace
