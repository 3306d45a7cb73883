#include "nodepool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TW_NODEPOOL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_NODEPOOL_PLAIN 1
#endif
#endif

namespace tw::script::nodepool {

#ifdef TW_NODEPOOL_PLAIN

void* allocate(std::size_t size) { return ::operator new(size); }
void release(void* node, std::size_t) noexcept { ::operator delete(node); }

#else

namespace {

// Node sizes are rounded up to this, which is also their alignment.
constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kClasses = kMaxNode / kGrain + 1;
// The first block is small, so that a short script takes little; each next one is
// four times larger up to kHugeBlock, the size of a huge page.
constexpr std::size_t kFirstBlock = std::size_t(64) << 10;
constexpr std::size_t kHugeBlock = std::size_t(2) << 20;

struct FreeNode {
    FreeNode* next;
};

using FreeLists = std::array<FreeNode*, kClasses>;

// Every block, so that the memory stays reachable (leak checkers) after a thread
// that held its nodes has ended, and the free lists such threads left behind.
std::mutex gMutex;
std::vector<void*> gBlocks;
std::vector<FreeLists> gOrphans;

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

// A block of [bytes] (a multiple of kHugeBlock when at least that large).
char* newBlock(std::size_t bytes)
{
    void* block = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kHugeBlock) {
        // Map one huge page more, keep the aligned part and give the rest back.
        const std::size_t span = bytes + kHugeBlock;
        void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHugeBlock - 1) & ~std::uintptr_t(kHugeBlock - 1);
        if (aligned > start) munmap(raw, aligned - start);
        const std::uintptr_t tail = aligned + bytes;
        if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
        block = reinterpret_cast<void*>(aligned);
        madvise(block, bytes, MADV_HUGEPAGE);
    }
#endif
    if (!block) {
        block = std::malloc(bytes);
        if (!block) throw std::bad_alloc();
    }
    std::lock_guard<std::mutex> lock(gMutex);
    try {
        gBlocks.push_back(block);
    } catch (...) {
        // Kept unregistered: still usable, only invisible to a leak checker.
    }
    return static_cast<char*>(block);
}

struct Pool {
    FreeLists free{};
    char* next = nullptr;   // the unused rest of the current block
    char* end = nullptr;
    std::size_t blockSize = kFirstBlock;
    bool adopted = false;   // has taken the lists of ended threads

    ~Pool()
    {
        // The rest of the current block is given up; the free nodes go to the
        // next thread that needs one, lists and all (a long list is not walked).
        if (std::all_of(free.begin(), free.end(), [](FreeNode* n) { return !n; })) return;
        std::lock_guard<std::mutex> lock(gMutex);
        try {
            gOrphans.push_back(free);
        } catch (...) {
            // Left where they are: still reachable through their blocks.
        }
    }

    void* carve(std::size_t c)
    {
        if (!adopted) {
            adopted = true;
            std::lock_guard<std::mutex> lock(gMutex);
            if (!gOrphans.empty()) {
                // Lists this thread already has (nodes of other threads it freed)
                // take the adopted set's place.
                std::swap(free, gOrphans.back());
                if (std::all_of(gOrphans.back().begin(), gOrphans.back().end(), [](FreeNode* n) { return !n; }))
                    gOrphans.pop_back();
            }
            if (FreeNode* n = free[c]) {
                free[c] = n->next;
                return n;
            }
        }
        const std::size_t bytes = c * kGrain;
        if (std::size_t(end - next) < bytes) {
            next = newBlock(blockSize);
            end = next + blockSize;
            if (blockSize < kHugeBlock) blockSize *= 4;
        }
        void* node = next;
        next += bytes;
        return node;
    }
};

thread_local Pool tPool;

} // namespace

void* allocate(std::size_t size)
{
    if (size > kMaxNode) return ::operator new(size);
    const std::size_t c = classOf(size);
    Pool& pool = tPool;
    if (FreeNode* n = pool.free[c]) {
        pool.free[c] = n->next;
        // Freed nodes lie scattered; the next one is fetched while this one is used.
#if defined(__GNUC__)
        if (n->next) __builtin_prefetch(n->next, 1);
#endif
        return n;
    }
    return pool.carve(c);
}

void release(void* node, std::size_t size) noexcept
{
    if (!node) return;
    if (size > kMaxNode) {
        ::operator delete(node);
        return;
    }
    const std::size_t c = classOf(size);
    Pool& pool = tPool;
    auto* n = static_cast<FreeNode*>(node);
    n->next = pool.free[c];
    pool.free[c] = n;
}

#endif

} // namespace tw::script::nodepool
