// The memory a script run may use. Scripts grow memory at a few places (arrays,
// text, the print buffer, string lists); each calls charge() with the bytes it is
// about to take. Past the budget charge() raises the run-time error "Out of memory"
// (EOutOfMemory, Basic number 7), which a script can catch like any other, so a
// runaway script ends its run instead of the process.
//
// The budget counts the live heap of the whole process (malloc's in-use bytes), so
// memory given back is counted back too. charge() only adds to a counter; it
// measures the heap when a request is large or after some megabytes of small
// requests, so a loop of small allocations pays one addition each.
#pragma once

#include <QString>
#include <cstddef>

namespace tw::rt::memory {

// The budget in bytes; 0 means none. Starts at defaultLimit().
size_t limit();
void setLimit(size_t bytes);
// A budget that fits the machine: half of the physical memory, or of
// the address-space or cgroup limit of the process when that is lower.
size_t defaultLimit();

// Reads a size as people write it: "512M", "2G", "1.5G", "64k", "1000000" (bytes).
// Units are powers of 1024; a trailing "B" or "iB" is allowed. False for anything
// else, for zero and for sizes beyond 2^62.
bool parseSize(const QString& text, size_t& bytes);
// "1.5 GB", "512 MB", "64 KB" or "100 bytes", for messages.
QString formatSize(size_t bytes);

// The bytes of heap the process uses now.
size_t heapInUse();

// Raises "Out of memory" when taking [bytes] more would go past the budget.
void charge(size_t bytes);
// The same for [count] items of [itemSize] bytes each; an overflowing product is
// past any budget.
void chargeItems(size_t count, size_t itemSize);

// A little memory set aside at start-up and given back when the heap runs dry,
// so that reporting "Out of memory" (a message, an exception object) can still
// allocate. restoreReserve() sets it aside again (at the start of a run).
void releaseReserve() noexcept;
void restoreReserve() noexcept;

// Raises the budget's error: RtError("EOutOfMemory", "Out of memory", 7).
[[noreturn]] void throwOutOfMemory();

} // namespace tw::rt::memory
