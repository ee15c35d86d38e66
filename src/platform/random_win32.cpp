/*
 * Fills a span from the system's preferred generator, in requests of at most 1 GiB so that the
 * count fits a ULONG.
 */
#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>
#include <winternl.h>

#include <algorithm>

#include "platform/os_error.h"

Result<void> os_random_bytes(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        const ULONG want = static_cast<ULONG>(std::min<size_t>(out.size() - done, 1u << 30));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, out.data() + done, want, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            const int code = static_cast<int>(RtlNtStatusToDosError(status));
            return other_error("willekeurige bytes niet beschikbaar: " + os_error_text(code));
        }
        // BCryptGenRandom fills the whole request or fails, so there is no partial count to add.
        done += want;
    }
    return {};
}
