#include "heapusage.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANE_HEAP_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELTRANE_HEAP_FROM_SANITIZER 1
#endif

#ifdef VELTRANE_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#else
#include <malloc.h>
#endif

std::size_t heapBytesInUse() {
#ifdef VELTRANE_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    // In use from the arenas, and the large blocks malloc maps on their own.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

bool leaksFoundNow() {
#ifdef VELTRANE_HEAP_FROM_SANITIZER
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}
