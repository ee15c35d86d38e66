/*
 * Checks whether the launcher named in a lock file is alive and knows the lock's token.
 * running_launcher_took_over connects to the lock's port, sends a request with a new nonce and a
 * proof for the side "start", and collects the reply until the peer closes. The reply counts only
 * if it carries the proof for the side "launcher" over the same token and nonce. A failure at any
 * step gives false, so the caller cannot tell a dead port from a wrong answer.
 */
#include "launcher/handover.h"

#include <chrono>
#include <cstdint>
#include <span>

#include "base/utf8.h"
#include "foundation/math.h"
#include "foundation/sha.h"
#include "launcher/ascii_text.h"
#include "launcher/router.h"
#include "platform/socket.h"

bool valid_nonce(std::string_view nonce) {
    if (nonce.size() != 32) return false;
    for (char c : nonce) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The side is part of the hashed text, so the proof in a request differs from the one expected
// back, and a peer that merely echoes it does not pass.
std::string focus_proof(std::string_view token, std::string_view nonce, std::string_view side) {
    std::string text;
    text.reserve(token.size() + nonce.size() + side.size() + 2);
    text.append(token).append(":").append(nonce).append(":").append(side);
    return sha256_digest(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string focus_request(uint16_t port, std::string_view nonce, std::string_view proof) {
    return "GET /api/focus HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + std::string(kNonceHeader) +
           ": " + std::string(nonce) + "\r\n" + std::string(kProofHeader) + ": " + std::string(proof) +
           "\r\nConnection: close\r\n\r\n";
}

bool focus_reply_proves(std::string_view reply, std::string_view token, std::string_view nonce) {
    if (!text_is_utf8(reply) || !reply.starts_with("HTTP/1.1 200")) return false;
    const size_t head_end = reply.find("\r\n\r\n");
    if (head_end == std::string_view::npos) return false;
    // The cut keeps the line end of the last header, so each line in head ends with "\r\n" and the
    // searches below cannot miss. A reply with a status line alone leaves head empty and ends in
    // false.
    std::string_view head = reply.substr(0, head_end + 2);
    head.remove_prefix(head.find("\r\n") + 2);  // the status line
    const std::string wanted = focus_proof(token, nonce, "launcher");
    while (!head.empty()) {
        const size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(end + 2);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // The first proof header decides; a later one is not looked at.
        if (ascii_equal_ignoring_case(trim_ascii(line.substr(0, colon)), kProofHeader))
            return secrets_equal(trim_ascii(line.substr(colon + 1)), wanted);
    }
    return false;
}

bool running_launcher_took_over(const LockFile& lock, FocusPatience patience) {
    SocketAddress address;
    address.bytes[0] = 127;
    address.bytes[3] = 1;
    address.port = lock.port;
    Result<Socket> socket = socket_connect(address, patience.connect);
    if (!socket) return false;
    const std::string nonce = random_hex_id(32);
    const std::string request = focus_request(lock.port, nonce, focus_proof(lock.token, nonce, "start"));
    if (!socket_send_all(*socket, std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size())))
        return false;
    // The whole answer must come in time, however the other side spreads it.
    const auto deadline = std::chrono::steady_clock::now() + patience.answer;
    std::string reply;
    uint8_t buffer[4096];
    for (;;) {
        // Each receive gets only the time that is left. A rest under one millisecond truncates to
        // 0 and counts as expired.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (!socket_set_receive_timeout(*socket, left)) return false;
        Result<size_t> got = socket_receive(*socket, buffer);
        if (!got) return false;
        // The request asked for "Connection: close", so the peer's close marks the end of the
        // reply.
        if (*got == 0) break;
        reply.append(reinterpret_cast<const char*>(buffer), *got);
        if (reply.size() > 1 << 20) return false;
    }
    return focus_reply_proves(reply, lock.token, nonce);
}
