// SPDX-License-Identifier: MIT
// A mapped page between two unmapped ones, for tests of what a call reads
// and writes at a page's edges.
#ifndef KAVO_TEST_GUARDED_PAGE_H
#define KAVO_TEST_GUARDED_PAGE_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace kavo_test {

// Three pages: unmapped, mapped, unmapped. A read or write outside the
// middle page crashes the test. ok() is false if the pages could not be
// mapped.
class GuardedPage {
public:
    GuardedPage() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE)))
    {
        void *map = mmap(nullptr, 3 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return;
        map_ = static_cast<char *>(map);
        if (mprotect(map_ + page_, page_, PROT_READ | PROT_WRITE) != 0) {
            munmap(map_, 3 * page_);
            map_ = nullptr;
        }
    }
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;
    ~GuardedPage()
    {
        if (map_ != nullptr)
            munmap(map_, 3 * page_);
    }

    bool ok() const { return map_ != nullptr; }
    size_t size() const { return page_; }
    char *first_byte() const { return map_ + page_; }
    char *end() const { return map_ + 2 * page_; }
    // `bytes` copied so that its last byte is the page's last: nothing
    // after it is readable, no terminator either.
    char *at_end(const std::string &bytes) const
    {
        char *start = end() - bytes.size();
        bytes.copy(start, bytes.size());
        return start;
    }

private:
    size_t page_;
    char *map_ = nullptr;
};

}  // namespace kavo_test

#endif
