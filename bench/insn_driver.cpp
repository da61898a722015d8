// SPDX-License-Identifier: MIT
// One benchmark case, run a given number of times, for counting guest
// instructions under qemu-user, or callgrind's on x86_64
// (bench/arm_counts.py). A run with N calls minus a run with none is
// exactly N calls' worth: both runs build the same input, make one warm-up
// call and differ in nothing else, the call count being passed with a fixed
// number of digits.
//
// usage: insn_driver CASE CALLS        CASE as listed by: insn_driver list
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "insn_cases.h"
#include "zodade.h"
#include "zure_string.h"
#include "zure_string.hpp"

namespace {

using kavo_bench::Case;
using kavo_bench::keep;
using kavo_bench::SplitInput;

constexpr size_t kEditorLength = 1u << 20;
constexpr size_t kPrefixLength = 4u << 20;

// A string that starts on a page: a call that reads a few of its bytes
// takes the same path through glibc's string functions, which look at
// where a string lies in its page, in every run and environment.
class PageString {
public:
    // `length` bytes of `fill`, then `last` if it is not NUL, then NUL.
    void assign(size_t length, char fill, char last = '\0')
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t size = (length + 2 + page - 1) / page * page;
        bytes_.reset(static_cast<char *>(aligned_alloc(page, size)));
        if (!bytes_)
            abort();
        memset(bytes_.get(), fill, length);
        bytes_.get()[length] = last;
        bytes_.get()[length + 1] = '\0';
    }
    char *data() const { return bytes_.get(); }

private:
    struct Free {
        void operator()(char *bytes) const { free(bytes); }
    };
    std::unique_ptr<char, Free> bytes_;
};

// The split's stages that the exported functions make visible on their own:
// the copy (RIZ_GetResourceBuffFromStr), the count on its private copy, and
// the block's allocation and fill. bench/arm_counts.py takes the rest.
void add_split_cases(std::vector<Case> &cases, const SplitInput &input)
{
    const char *text = input.text.c_str();
    const char *delim = input.delimiters;
    const std::string suffix = std::string("/") + input.name;
    cases.push_back({"split/ours" + suffix, [=] {
                         char **array = nullptr;
                         uint32_t count = 0;
                         if (RIZ_TransString2Array(text, delim, &array, &count) != 0)
                             abort();
                         keep(array);
                         free(array);
                     }});
    // The same split through the C++ layer: the Fields frees the block.
    cases.push_back({"split/cxx" + suffix, [=] {
                         const kavo::Fields fields = kavo::split(text, delim);
                         if (!fields)
                             abort();
                         keep(fields.data());
                     }});
    cases.push_back({"split/glib" + suffix, [=] {
                         gchar **fields = g_strsplit_set(text, delim, -1);
                         keep(fields);
                         g_strfreev(fields);
                     }});
    if (strlen(delim) == 1)
        cases.push_back({"split/floor" + suffix, [&input] {
                             size_t count = 0;
                             char **array = kavo_bench::floor_split(input.text, input.delimiters[0], count);
                             keep(array);
                             free(array);
                         }});
    cases.push_back({"stage/copy" + suffix, [=] {
                         char *copy = RIZ_GetResourceBuffFromStr(text);
                         keep(copy);
                         free(copy);
                     }});
    cases.push_back({"stage/count" + suffix, [=] {
                         uint32_t count = 0;
                         if (RIZ_GetStringFieldCount(text, delim, &count) != 0)
                             abort();
                         keep(count);
                     }});
    // The calls a split must make, with nothing around them: the working
    // copy and the count's private copy (each allocated, zero-filled and
    // filled by a bounded copy), the private copy freed, the block
    // allocated and zero-filled, one bounded copy per field, the working
    // copy freed. The fields are cut once, by the case's prepare.
    struct Cut {
        size_t block_size = 0;
        std::string text;
        std::vector<const char *> field_starts;
    };
    const auto cut = std::make_shared<Cut>();
    const auto cut_fields = [cut, &input] {
        uint32_t fields = 0;
        RIZ_GetStringFieldCount(input.text.c_str(), input.delimiters, &fields);
        cut->block_size = input.text.size() + (size_t{fields} + 1) * sizeof(char *) + 1;
        cut->text = input.text;
        char *state = nullptr;
        for (char *field = strtok_r(&cut->text[0], input.delimiters, &state); field != nullptr;
             field = strtok_r(nullptr, input.delimiters, &state))
            cut->field_starts.push_back(field);
    };
    const size_t length = input.text.size();
    cases.push_back({"stage/required" + suffix, [=] {
                         const size_t block_size = cut->block_size;
                         const size_t size = length + 1;
                         char *work = static_cast<char *>(malloc(size));
                         char *own = static_cast<char *>(malloc(size));
                         if (work == nullptr || own == nullptr || memset_s(work, size, 0, size) != 0 ||
                             snprintf_s(work, size, length, "%s", text) < 0 ||
                             memset_s(own, size, 0, size) != 0 ||
                             snprintf_s(own, size, length, "%s", text) < 0)
                             abort();
                         free(own);
                         char *block = static_cast<char *>(malloc(block_size));
                         if (block == nullptr || memset_s(block, block_size, 0, block_size) != 0)
                             abort();
                         char *dest = block + (cut->field_starts.size() + 1) * sizeof(char *);
                         for (const char *field : cut->field_starts) {
                             const auto room = static_cast<size_t>(block + block_size - dest);
                             dest += snprintf_s(dest, room, room - 1, "%s", field) + 1;
                         }
                         keep(cut);
                         free(work);
                         keep(block);
                         free(block);
                     },
                     cut_fields});
    cases.push_back({"stage/fill" + suffix, [=] {
                         const size_t block_size = cut->block_size;
                         char *block = static_cast<char *>(malloc(block_size));
                         if (block == nullptr || memset_s(block, block_size, 0, block_size) != 0)
                             abort();
                         keep(block);
                         free(block);
                     },
                     cut_fields});
}

std::vector<Case> all_cases(const std::vector<SplitInput> &inputs, const std::string &trim_text,
                            std::vector<char> &buffer, const std::string &upper_text)
{
    std::vector<Case> cases;
    for (const SplitInput &input : inputs)
        add_split_cases(cases, input);
    // The editors work in place on a fresh copy each call; both sides pay it.
    cases.push_back({"trim/ours/1MiB", [&] {
                         memcpy(buffer.data(), trim_text.c_str(), trim_text.size() + 1);
                         RIZ_StringTrim(buffer.data());
                         keep(buffer.data());
                     }});
    cases.push_back({"trim/glib/1MiB", [&] {
                         memcpy(buffer.data(), trim_text.c_str(), trim_text.size() + 1);
                         keep(g_strstrip(buffer.data()));
                     }});
    cases.push_back({"upper/ours/1MiB", [&] {
                         memcpy(buffer.data(), upper_text.c_str(), upper_text.size() + 1);
                         RIZ_StringToUpper(buffer.data(), static_cast<uint32_t>(upper_text.size()));
                         keep(buffer.data());
                     }});
    cases.push_back({"upper/glib/1MiB", [&] {
                         gchar *upper = g_ascii_strup(upper_text.c_str(),
                                                      static_cast<gssize>(upper_text.size()));
                         keep(upper);
                         g_free(upper);
                     }});
    // Answers that cost no more than they read: a trim with nothing to
    // trim moves nothing, and neither side needs a fresh copy; a prefix
    // test is decided at byte 0 of a str of 4 MiB of whitespace, and at
    // byte 2 of a prefix of 4 MiB.
    const auto untrimmed = std::make_shared<PageString>();
    const auto make_untrimmed = [untrimmed] { untrimmed->assign(kEditorLength, 'x'); };
    cases.push_back({"trim/ours/1MiB_nothing_to_trim",
                     [untrimmed] { keep(RIZ_StringTrim(untrimmed->data())); }, make_untrimmed});
    cases.push_back({"trim/glib/1MiB_nothing_to_trim",
                     [untrimmed] { keep(g_strstrip(untrimmed->data())); }, make_untrimmed});
    const auto long_text = std::make_shared<PageString>();
    const auto make_blank_str = [long_text] { long_text->assign(kPrefixLength, ' ', 'x'); };
    cases.push_back({"prefix/ours/4MiB_blank_str",
                     [long_text] { keep(RIZ_IsPrefixString(long_text->data(), "ab")); }, make_blank_str});
    cases.push_back({"prefix/glib/4MiB_blank_str",
                     [long_text] { keep(g_str_has_prefix(long_text->data(), "ab")); }, make_blank_str});
    const auto make_long_prefix = [long_text] { long_text->assign(kPrefixLength, 'a'); };
    cases.push_back({"prefix/ours/4MiB_prefix",
                     [long_text] { keep(RIZ_IsPrefixString("ab", long_text->data())); }, make_long_prefix});
    cases.push_back({"prefix/glib/4MiB_prefix",
                     [long_text] { keep(g_str_has_prefix("ab", long_text->data())); }, make_long_prefix});
    // The cost of the harness's own call, which arm_counts.py subtracts.
    cases.push_back({"none", [] {}});
    return cases;
}

}  // namespace

int main(int argc, char **argv)
{
    kavo_bench::pin_allocator();
    const std::vector<SplitInput> inputs = kavo_bench::split_inputs();
    const std::string trim_text = kavo_bench::padded(kEditorLength - 32);
    const std::string upper_text = kavo_bench::fields_text(kEditorLength, 8, " ");
    std::vector<char> buffer(kEditorLength + 1);
    return kavo_bench::run_case(all_cases(inputs, trim_text, buffer, upper_text), argc, argv);
}
