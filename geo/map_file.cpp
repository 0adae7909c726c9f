// Read-only file mappings that survive their file shrinking.
//
// Touching a mapped page beyond the current end of its file raises SIGBUS,
// which would kill the process when another program truncates or rewrites a
// layer that is still loaded. A process-wide SIGBUS handler looks the
// faulting address up in a table of the mappings made here and, when it lies
// in one, maps zero pages from the faulting page to the end of that mapping;
// the read then returns and sees zeros, as bounds-checked reads outside the
// file do. Faults anywhere else go on to the handler that was there before.
#include "geo/map_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/util.h"

namespace geo {

namespace {

// One live mapping: [start, end) in whole pages; end 0 marks a free or
// half-written slot, so the handler never sees a range being changed.
struct GuardedRange {
  std::atomic<bool> taken{false};
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> end{0};
};

// Far more than two mappings per loaded layer will ever need.
constexpr int maxGuardedRanges = 1024;
GuardedRange guardedRanges[maxGuardedRanges];
struct sigaction previousBusAction;

uintptr_t pageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void onBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardedRange& range : guardedRanges) {
    uintptr_t end = range.end.load(std::memory_order_acquire);
    if (end == 0 || address >= end || address < range.start.load(std::memory_order_acquire)) continue;
    uintptr_t page = address & ~(pageSize() - 1);
    // The raw system call: nothing here may take a lock or touch the heap.
    long mapped =
        syscall(SYS_mmap, page, end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (mapped != -1) return;
    break;
  }
  if (previousBusAction.sa_flags & SA_SIGINFO) {
    previousBusAction.sa_sigaction(signal, info, context);
  } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
    previousBusAction.sa_handler(signal);
  } else {
    // Default action: back to it and let the fault happen again.
    ::signal(SIGBUS, SIG_DFL);
  }
}

void installBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousBusAction);
  });
}

// The slot now guarding [start, end), or -1 when every slot is taken.
int guardRange(uintptr_t start, uintptr_t end) {
  for (int i = 0; i < maxGuardedRanges; i++) {
    bool expected = false;
    if (!guardedRanges[i].taken.compare_exchange_strong(expected, true)) continue;
    guardedRanges[i].start.store(start, std::memory_order_release);
    guardedRanges[i].end.store(end, std::memory_order_release);
    return i;
  }
  return -1;
}

void releaseRange(int slot) {
  guardedRanges[slot].end.store(0, std::memory_order_release);
  guardedRanges[slot].start.store(0, std::memory_order_release);
  guardedRanges[slot].taken.store(false, std::memory_order_release);
}

}  // namespace

Buffer mapFile(const std::string& path) {
  installBusHandler();
  uint64_t fileSize = 0;
  int fd = openRegularFile(path, &fileSize);
  if (fd < 0) return {};
  if (fileSize == 0) {
    close(fd);
    return {};
  }
  const size_t size = static_cast<size_t>(fileSize);
  void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);  // the mapping keeps the file
  if (view == MAP_FAILED) return {};

  const uintptr_t start = reinterpret_cast<uintptr_t>(view);
  const uintptr_t end = (start + size + pageSize() - 1) & ~(pageSize() - 1);
  int slot = guardRange(start, end);
  if (slot < 0) {
    munmap(view, size);
    return {};
  }
  Buffer buffer;
  buffer.data = static_cast<const uint8_t*>(view);
  buffer.size = size;
  buffer.owner = std::shared_ptr<const void>(view, [size, slot](const void* address) {
    releaseRange(slot);
    munmap(const_cast<void*>(address), size);
  });
  return buffer;
}

void releaseResidentPages(const Buffer& buffer, uint64_t from, uint64_t to) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data);
  bool mapped = false;
  for (const GuardedRange& range : guardedRanges) {
    mapped = mapped || (range.end.load(std::memory_order_acquire) != 0 && range.start.load() == start);
  }
  to = std::min(to, buffer.size);
  from = (from + pageSize() - 1) / pageSize() * pageSize();  // whole pages (the mapping starts on one)
  to = to / pageSize() * pageSize();
  if (mapped && to > from) madvise(const_cast<uint8_t*>(buffer.data) + from, to - from, MADV_DONTNEED);
}

}  // namespace geo
