#include "platform/memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::memory {

namespace {

constexpr std::size_t kHuge = std::size_t(2) << 20;
constexpr std::size_t kFirstChunk = std::size_t(64) << 10;
constexpr std::size_t kLastChunk = std::size_t(32) << 20;

#if !defined(__SANITIZE_ADDRESS__)
std::size_t page_size() {
  static const std::size_t p = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return p;
}

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// The length actually mapped for a block of `bytes`: whole huge pages for a
// block of one huge page or more, whole pages otherwise.
std::size_t mapped_length(std::size_t bytes) {
  return bytes >= kHuge ? round_up(bytes, kHuge) : round_up(bytes, page_size());
}

void* map_anonymous(std::size_t length) {
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}
#endif

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the blocks come from the checked heap instead, so
// that an overrun inside an arena or a large array is reported and a leak
// checker scans what they point to.
std::align_val_t block_alignment(std::size_t bytes) {
  return std::align_val_t(bytes >= kHuge ? kHuge : 4096);
}

void* map_block(std::size_t bytes) {
  void* p = ::operator new(bytes, block_alignment(bytes));
  std::memset(p, 0, bytes);
  return p;
}

void release_block(void* p, std::size_t bytes) { ::operator delete(p, block_alignment(bytes)); }
#else
void* map_block(std::size_t bytes) {
  const std::size_t length = mapped_length(std::max<std::size_t>(bytes, 1));
  if (length < kHuge) return map_anonymous(length);
  // Over-map by one huge page and trim both ends, so that the block starts
  // on a huge-page boundary and every 2 MB of it can be one huge page.
  char* raw = static_cast<char*>(map_anonymous(length + kHuge));
  const std::uintptr_t start = round_up(reinterpret_cast<std::uintptr_t>(raw), kHuge);
  char* block = reinterpret_cast<char*>(start);
  if (block > raw) munmap(raw, static_cast<std::size_t>(block - raw));
  char* end = block + length;
  if (end < raw + length + kHuge) munmap(end, static_cast<std::size_t>(raw + length + kHuge - end));
#ifdef MADV_HUGEPAGE
  madvise(block, length, MADV_HUGEPAGE);  // advice only: without it the block is ordinary pages
#endif
  return block;
}

void release_block(void* p, std::size_t bytes) {
  munmap(p, mapped_length(std::max<std::size_t>(bytes, 1)));
}
#endif

Arena::~Arena() {
  for (const Chunk& c : chunks_) release_block(c.base, c.bytes);
}

void Arena::grow(std::size_t at_least) {
  std::size_t bytes = chunks_.empty() ? kFirstChunk : std::min(2 * chunks_.back().bytes, kLastChunk);
  bytes = std::max(bytes, at_least);
  chunks_.reserve(chunks_.size() + 1);
  void* base = map_block(bytes);
  chunks_.push_back(Chunk{base, bytes});
  chunk_ = static_cast<char*>(base);
  used_ = 0;
  size_ = bytes;
}

}  // namespace platform::memory
