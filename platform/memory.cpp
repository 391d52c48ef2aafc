// Movable memory blocks (GlobalAlloc and friends).
//
// Supports: blocks of any size a 32-bit count allows, zero-filled on request,
// reallocation keeping the contents (and zero-filling the added part on
// request), a lock count. Blocks never move while locked; they never move at
// all, in fact, as the pointer stays valid until reallocation or free.
// Fault switches: GlobalAlloc, GlobalReAlloc.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "platform/hook_points.h"

namespace {

struct Block {
  BYTE* data = nullptr;
  DWORD size = 0;
  int locks = 0;
};

struct Blocks {
  std::vector<Block> slots{1};
  std::vector<HGLOBAL> freeSlots;
};

Blocks& B() {
  static Blocks blocks;
  return blocks;
}

Block* BlockOf(HGLOBAL h) {
  Blocks& b = B();
  if (h == 0 || h >= b.slots.size() || b.slots[h].data == nullptr) return nullptr;
  return &b.slots[h];
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (platform::FaultHit(platform::Fault::GlobalAlloc)) return 0;
  // A block of 0 bytes still gets storage, so that its handle is valid.
  size_t n = bytes ? bytes : 1;
  BYTE* data = static_cast<BYTE*>((flags & GMEM_ZEROINIT) ? std::calloc(n, 1) : std::malloc(n));
  if (!data) return 0;
  Blocks& b = B();
  HGLOBAL h;
  if (!b.freeSlots.empty()) {
    h = b.freeSlots.back();
    b.freeSlots.pop_back();
  } else {
    if (b.slots.size() >= 0xFFFF) {
      std::free(data);
      return 0;
    }
    b.slots.emplace_back();
    h = static_cast<HGLOBAL>(b.slots.size() - 1);
  }
  b.slots[h] = Block{data, bytes, 0};
  return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
  Block* block = BlockOf(h);
  if (!block) return 0;
  if (platform::FaultHit(platform::Fault::GlobalReAlloc)) return 0;
  size_t n = bytes ? bytes : 1;
  BYTE* data = static_cast<BYTE*>(std::realloc(block->data, n));
  if (!data) return 0;
  if ((flags & GMEM_ZEROINIT) && bytes > block->size)
    std::memset(data + block->size, 0, bytes - block->size);
  block->data = data;
  block->size = bytes;
  return h;
}

BYTE* GlobalLock(HGLOBAL h) {
  Block* block = BlockOf(h);
  if (!block) return nullptr;
  ++block->locks;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL h) {
  Block* block = BlockOf(h);
  if (!block || block->locks == 0) return FALSE;
  --block->locks;
  return block->locks > 0;
}

DWORD GlobalSize(HGLOBAL h) {
  Block* block = BlockOf(h);
  return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  Block* block = BlockOf(h);
  if (!block) return h;
  std::free(block->data);
  *block = Block{};
  B().freeSlots.push_back(h);
  return 0;
}

namespace platform {
// Blocks still allocated (tests check that every path frees what it made).
int LiveGlobalBlocks() {
  int n = 0;
  for (const Block& b : B().slots)
    if (b.data) ++n;
  return n;
}
}  // namespace platform
