/*
 * Replaces the global operator new and delete so that every block's usable size is added to or
 * taken from a running total, and keeps figures for AllocationWatch to read. While g_watching is
 * set, each request also raises the largest size seen and the peak held above the total at the
 * watch's start. In AddressSanitizer builds, the sanitizer's hooks also feed every malloc size
 * into the largest-size figure. All of this state is global, so constructing a watch resets the
 * figures of any other watch.
 */
#include "allocation_watch.h"

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// In the sanitizer runtime; GCC ships no header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#define QV_SEES_MALLOC 1
#else
#define QV_SEES_MALLOC 0
#endif

namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
// What operator new holds (usable sizes), always counted; the watch's peak of
// it above g_heldAtStart.
std::atomic<int64_t> g_held{0};
std::atomic<int64_t> g_heldAtStart{0};
std::atomic<int64_t> g_peakHeld{0};

void noteHeld(int64_t change) {
  // fetch_add returns the old total, so change is added again to get the new one.
  const int64_t held = g_held.fetch_add(change, std::memory_order_relaxed) + change;
  if (!g_watching.load(std::memory_order_relaxed)) return;
  const int64_t above = held - g_heldAtStart.load(std::memory_order_relaxed);
  int64_t seen = g_peakHeld.load(std::memory_order_relaxed);
  // Only ever raises the peak: a failed compare_exchange_weak reloads seen, so with above 500 and
  // seen 300 it retries until 500 is stored or another thread has stored more.
  while (above > seen && !g_peakHeld.compare_exchange_weak(seen, above)) {
  }
}

void note(size_t size) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
}

#if QV_SEES_MALLOC
void mallocHook(const volatile void*, size_t size) {
  note(size);
}

// The runtime refuses to install a malloc hook without a free hook.
void freeHook(const volatile void*) {}
#endif

}  // namespace

void* operator new(size_t size) {
  note(size);
  if (void* p = std::malloc(size ? size : 1)) {
    // Counted by usable size rather than the request, so delete can subtract exactly the same
    // amount without knowing what was asked for.
    noteHeld(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
  }
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  if (p) noteHeld(-static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}

void operator delete(void* p, size_t) noexcept {
  operator delete(p);
}

namespace qv::test {

AllocationWatch::AllocationWatch() {
#if QV_SEES_MALLOC
  // Static, so the hooks are installed once per process; a zero return means the runtime refused
  // them.
  static const int installed = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
  if (!installed) std::abort();
#endif
  g_largest = 0;
  // The total is snapshotted and the peak cleared before g_watching is set, so the first change
  // the watch notes is already measured from this start.
  g_heldAtStart = g_held.load();
  g_peakHeld = 0;
  g_watching = true;
}

AllocationWatch::~AllocationWatch() {
  g_watching = false;
}

size_t AllocationWatch::largest() const {
  return g_largest.load();
}

size_t AllocationWatch::peakHeld() const {
  return static_cast<size_t>(g_peakHeld.load());
}

bool AllocationWatch::seesMalloc() {
  return QV_SEES_MALLOC;
}

}  // namespace qv::test
