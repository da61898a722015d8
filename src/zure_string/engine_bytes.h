// SPDX-License-Identifier: MIT
// The byte-at-a-time scanning passes: the reference every other engine must
// agree with, and the lead and tail of their strings. Included by engine.h.
//
// Every pass works on the first `length` bytes of its string, which hold no
// NUL, and reads or writes nothing outside them. A field starts at a byte
// outside the delimiter set that either starts the string or follows a
// member of the set.
#ifndef KAVO_ENGINE_BYTES_H
#define KAVO_ENGINE_BYTES_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace kavo_scan {
namespace {

// The forms in which an engine takes a delimiter set. Each answers, for one
// byte, whether it is a member; the engines compare whole blocks their own
// way and use this for the bytes before and after their blocks.

// A set of one byte.
struct OneByte {
    char member;
    KAVO_INLINE bool operator()(char c) const noexcept { return c == member; }
};

// A set as up to N runs of consecutive byte values, run k holding first[k]
// to first[k] + span[k]. Fewer runs repeat the last, which changes nothing.
template <size_t N>
struct Runs {
    unsigned char first[N];
    unsigned char span[N];
    KAVO_INLINE bool operator()(char c) const noexcept
    {
        bool member = false;
        for (size_t k = 0; k < N; ++k)
            member |= static_cast<unsigned char>(static_cast<unsigned char>(c) - first[k]) <= span[k];
        return member;
    }
};

// Any set, as a table of 256 entries, 1 for the members.
struct Table {
    // Set by the sets that take the table; the one-byte set leaves it null.
    const unsigned char *member = nullptr;
    KAVO_INLINE bool operator()(char c) const noexcept { return member[static_cast<unsigned char>(c)] != 0; }
};

// Any set, by the nibbles of its members: for every member b, bits[b >> 7]
// [b & 15] has bit ((b >> 4) & 7) set. A vector engine looks its blocks up
// in these two 16-entry tables; its bytes one at a time use the full table.
struct Nibbles {
    unsigned char bits[2][16];
    Table table;
    KAVO_INLINE bool operator()(char c) const noexcept { return table(c); }
};

// The members of a delimiter string, read once per call and kept in the
// forms the engines take: the runs of consecutive values they make, while
// there are at most kMaxRuns of at most kMaxRunLength values each; the
// table and the nibbles of any other set, and of the empty set.
class DelimiterBytes {
public:
    static constexpr size_t kMaxRuns = 4;
    static constexpr unsigned kMaxRunLength = 128;

    explicit DelimiterBytes(const char *delim) noexcept
    {
        // The common one-byte set needs no more; the others are read out
        // of line, so that this stays small enough to inline into every
        // call.
        if (delim[0] != 0 && delim[1] == 0) {
            first_[0] = static_cast<unsigned char>(delim[0]);
            span_[0] = 0;
            run_count_ = 1;
            return;
        }
        read_set(reinterpret_cast<const unsigned char *>(delim));
    }
    // The table form points into the object itself.
    DelimiterBytes(const DelimiterBytes &) = delete;
    DelimiterBytes &operator=(const DelimiterBytes &) = delete;

    bool one_byte() const noexcept { return run_count_ == 1 && span_[0] == 0; }
    // The runs of consecutive values the members make; kMaxRuns + 1 when
    // they are more, or longer.
    size_t run_count() const noexcept { return run_count_; }

    KAVO_INLINE OneByte as_one_byte() const noexcept { return {static_cast<char>(first_[0])}; }

    // For a set of 1 to N runs.
    template <size_t N>
    KAVO_INLINE Runs<N> as_runs() const noexcept
    {
        Runs<N> runs{};
        const size_t last = run_count_ > 1 ? run_count_ - 1 : 0;
        for (size_t k = 0; k < N; ++k) {
            const size_t from = k < last ? k : last;
            runs.first[k] = first_[from];
            runs.span[k] = span_[from];
        }
        return runs;
    }

    // For the empty set and sets of more runs.
    const Nibbles &as_nibbles() const noexcept { return nibbles_; }
    Table as_table() const noexcept { return nibbles_.table; }

private:
    __attribute__((noinline)) void read_set(const unsigned char *delim) noexcept
    {
        // Filled by fill_tables, for the sets that take it.
        nibbles_.table = Table{member_};
        // Bit b % 32 of members[b / 32] for each member b. Only the words
        // in words_used are written and read: zeroing all eight costs a
        // memset call on cores without NEON.
        uint32_t members[8];
        unsigned words_used = 0;
        for (const unsigned char *bytes = delim; *bytes != 0; ++bytes) {
            const unsigned word = *bytes >> 5;
            const uint32_t bit = 1u << (*bytes & 31);
            members[word] = (words_used >> word & 1u) != 0 ? members[word] | bit : bit;
            words_used |= 1u << word;
        }
        run_count_ = find_runs(members, words_used) ? run_count_ : kMaxRuns + 1;
        if (run_count_ == 0 || run_count_ > kMaxRuns)
            fill_tables(delim);
    }

    // The runs of the bitmap `members`, whose words are those of
    // `words_used`, in increasing order; false if they are too many or too
    // long.
    bool find_runs(const uint32_t (&members)[8], const unsigned words_used) noexcept
    {
        run_count_ = 0;
        for (unsigned left = words_used; left != 0; left &= left - 1) {
            const auto word = static_cast<unsigned>(__builtin_ctz(left));
            const uint32_t bits = members[word];
            // Bit 0's neighbour below is bit 31 of the word before. A run
            // that goes on into the next word ends at bit 31 here, and
            // again, for good, where it stops.
            const bool before_used = word != 0 && (words_used >> (word - 1) & 1u) != 0;
            const uint32_t below = before_used ? members[word - 1] >> 31 : 0;
            uint32_t starts = bits & ~((bits << 1) | below);
            uint32_t ends = bits & ~(bits >> 1);
            // A run that starts and ends on one bit starts first.
            while ((starts | ends) != 0) {
                const unsigned next_start = starts != 0 ? static_cast<unsigned>(__builtin_ctz(starts)) : 32u;
                const unsigned next_end = ends != 0 ? static_cast<unsigned>(__builtin_ctz(ends)) : 32u;
                const unsigned value = word * 32 + (next_start <= next_end ? next_start : next_end);
                if (next_start <= next_end) {
                    if (run_count_ == kMaxRuns)
                        return false;
                    first_[run_count_++] = static_cast<unsigned char>(value);
                    starts &= starts - 1;
                } else {
                    // A run ends after it starts, so one has started; the
                    // test keeps that visible to the analysers.
                    if (run_count_ == 0)
                        return false;
                    const unsigned span = value - first_[run_count_ - 1];
                    if (span >= kMaxRunLength)
                        return false;
                    span_[run_count_ - 1] = static_cast<unsigned char>(span);
                    ends &= ends - 1;
                }
            }
        }
        return true;
    }

    void fill_tables(const unsigned char *delim) noexcept
    {
        memset(member_, 0, sizeof member_);
        memset(nibbles_.bits, 0, sizeof nibbles_.bits);
        for (; *delim != 0; ++delim) {
            member_[*delim] = 1;
            nibbles_.bits[*delim >> 7][*delim & 0x0F] |= static_cast<unsigned char>(1u << ((*delim >> 4) & 7));
        }
    }

    size_t run_count_ = 0;
    unsigned char first_[kMaxRuns] = {};
    unsigned char span_[kMaxRuns] = {};
    Nibbles nibbles_;
    unsigned char member_[256];
};

// Field starts among bytes [from, length): bytes outside the set that start
// the string or follow a member.
template <typename IsMember>
KAVO_INLINE size_t count_starts_bytewise(const char *s, size_t from, size_t length,
                                    const IsMember &is_member) noexcept
{
    if (from >= length)
        return 0;
    bool after_member = from == 0 || is_member(s[from - 1]);
    size_t fields = 0;
    for (size_t i = from; i < length; ++i) {
        const bool member = is_member(s[i]);
        fields += after_member && !member ? 1 : 0;
        after_member = member;
    }
    return fields;
}

template <typename IsMember>
KAVO_INLINE void cut_bytewise(char *s, size_t from, size_t length, const IsMember &is_member) noexcept
{
    for (size_t i = from; i < length; ++i)
        if (is_member(s[i]))
            s[i] = '\0';
}

constexpr unsigned char ascii_upper(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

KAVO_INLINE void upper_ascii_bytewise(char *s, size_t from, size_t length) noexcept
{
    for (size_t i = from; i < length; ++i)
        s[i] = static_cast<char>(ascii_upper(static_cast<unsigned char>(s[i])));
}

// Bytes before the first `alignment`-byte boundary at or after s, at most
// `length`: the word engines take these one by one, then whole aligned
// words.
KAVO_INLINE size_t bytes_to_boundary(const char *s, size_t length, size_t alignment) noexcept
{
    const size_t misalignment = reinterpret_cast<uintptr_t>(s) % alignment;
    const size_t lead = misalignment == 0 ? 0 : alignment - misalignment;
    return lead < length ? lead : length;
}

struct BytesEngine {
    static constexpr bool kTakesNibbles = false;

    template <typename Members>
    KAVO_PASS static size_t count_fields(const char *s, size_t length, const Members &set) noexcept
    {
        return count_starts_bytewise(s, 0, length, set);
    }
    template <typename Members>
    KAVO_PASS static void cut(char *s, size_t length, const Members &set) noexcept
    {
        cut_bytewise(s, 0, length, set);
    }
    static void upper_ascii(char *s, size_t length) noexcept { upper_ascii_bytewise(s, 0, length); }
    KAVO_INLINE static size_t length(const char *str) noexcept { return strlen(str); }
};

}  // namespace
}  // namespace kavo_scan

#endif
