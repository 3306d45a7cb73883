// Where the syntax tree's expression and statement nodes live. A unit of ten
// thousand lines is a quarter of a million nodes, made once and freed together:
// from the general heap each costs a header and a trip through malloc, and a first
// compile touches every fresh page of the tree one fault at a time. The pool hands
// nodes out of large blocks, keeps freed nodes on a list per size for the next
// compile, and asks for huge pages for its larger blocks, so a big tree costs a
// few faults instead of thousands.
//
// Each thread has its own lists; a node may be freed on another thread than the one
// that made it (it joins that thread's list). Blocks are kept for the life of the
// process; the lists of a thread that ends go to the next thread that needs a node.
// Built with AddressSanitizer, nodes come from the general heap so that use after
// free is still caught.
#pragma once

#include <cstddef>

namespace tw::script::nodepool {

// A node of [size] bytes (at most kMaxNode), aligned for any node type. Throws
// std::bad_alloc when no memory is left.
void* allocate(std::size_t size);
// Gives back a node that allocate([size]) returned.
void release(void* node, std::size_t size) noexcept;

// Nodes larger than this come from the general heap.
constexpr std::size_t kMaxNode = 512;

} // namespace tw::script::nodepool
