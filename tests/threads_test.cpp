// SPDX-License-Identifier: MIT
// Many threads call every function at once, each on its own buffers; run
// under ThreadSanitizer by the tsan build. Any shared state in the library
// would show up as a race or as a wrong answer.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

// One round of every function; returns the number of wrong answers.
int exercise_everything(unsigned thread_index)
{
    int wrong = 0;
    const std::string id = std::to_string(thread_index);
    const std::string line = "  " + id + ";x" + id + ";;y \r\n";

    wrong += RIZ_IsStringEqual(id.c_str(), id.c_str()) != 1;
    wrong += RIZ_IsSpaceString(" \t") != 1;
    wrong += RIZ_IsDigitString(id.c_str()) != 1;
    wrong += RIZ_IsPrefixString(line.c_str(), "  ") != 0;
    wrong += RIZ_IsPostfixString(line.c_str(), "y \r\n") != 1;

    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    RIZ_RemoveLastRn(buffer.data());
    wrong += RIZ_StringTrim(buffer.data()) != 0;
    const std::string trimmed = id + ";x" + id + ";;y";
    wrong += trimmed != buffer.data();
    wrong += RIZ_StringToUpper(buffer.data(), static_cast<uint32_t>(trimmed.size())) != 0;
    wrong += (id + ";X" + id + ";;Y") != buffer.data();

    char *copy = RIZ_GetResourceBuffFromStr(buffer.data());
    wrong += copy == nullptr || strcmp(copy, buffer.data()) != 0;
    free(copy);

    uint32_t count = 0;
    wrong += RIZ_GetStringFieldCount(buffer.data(), ";", &count) != 0 || count != 3;
    char **fields = nullptr;
    if (RIZ_TransString2Array(buffer.data(), ";", &fields, &count) != 0 || count != 3) {
        ++wrong;
    } else {
        wrong += id != fields[0] || "X" + id != fields[1] || std::string("Y") != fields[2] ||
                 fields[3] != nullptr;
        free(fields);
    }
    return wrong;
}

TEST(Threads, EveryFunctionAtOnce)
{
    const unsigned thread_count = std::max(4u, 2 * std::thread::hardware_concurrency());
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 500; ++round)
                wrong += exercise_everything(t);
        });
    }
    go = true;
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
