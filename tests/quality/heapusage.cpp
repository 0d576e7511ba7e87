#include "heapusage.h"

#include "core/addresssanitizer.h"

#if FW_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#else
#include <malloc.h>
#endif

std::size_t heapBytesInUse() {
#if FW_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    // In use from the arenas, and the large blocks malloc maps on their own.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

bool leaksFoundNow() {
#if FW_ADDRESS_SANITIZER
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}
