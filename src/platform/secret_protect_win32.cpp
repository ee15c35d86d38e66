/*
 * Encrypts and decrypts bytes with Windows data protection for the current user. The input is lent
 * to the system without a copy, and its answer is moved into a vector and released.
 */
#include "platform/secret_protect.h"

#include <windows.h>
#include <dpapi.h>

namespace {

// The system allocated this buffer with LocalAlloc, so it is copied and then freed here;
// out.pbData is dangling afterwards.
std::optional<std::vector<uint8_t>> take_blob(DATA_BLOB& out) {
    std::vector<uint8_t> bytes(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return bytes;
}

DATA_BLOB blob_of(std::span<const uint8_t> bytes) {
    DATA_BLOB in{};
    in.cbData = static_cast<DWORD>(bytes.size());
    in.pbData = const_cast<BYTE*>(bytes.data());
    return in;
}

}  // namespace

std::optional<std::vector<uint8_t>> os_protect_bytes(std::span<const uint8_t> bytes) {
    // cbData has 32 bits; the bound keeps the cast in blob_of from cutting the size.
    if (bytes.size() > 0x7fffffff) return std::nullopt;
    DATA_BLOB in = blob_of(bytes);
    DATA_BLOB out{};
    // With this flag the call fails where it would otherwise show a prompt.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take_blob(out);
}

std::optional<std::vector<uint8_t>> os_unprotect_bytes(std::span<const uint8_t> blob) {
    if (blob.size() > 0x7fffffff) return std::nullopt;
    DATA_BLOB in = blob_of(blob);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take_blob(out);
}
