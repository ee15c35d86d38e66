// A second start hands over to the launcher that runs for the same user: it asks that
// launcher, on the port in "launcher.lock", to bring its window forward. Both sides
// prove that they know the token without sending it, so a program that has taken over
// the port of a launcher long gone learns nothing and is not mistaken for it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "launcher/launcher_main.h"

inline constexpr std::string_view kNonceHeader = "X-Zarn-Nonce";
inline constexpr std::string_view kProofHeader = "X-Zarn-Proof";

// A fresh nonce: 32 lower-case hexadecimal characters.
bool valid_nonce(std::string_view nonce);
// The proof of one side ("start" or "launcher") for the nonce: SHA-256 over the token,
// the nonce and the side, as hexadecimal text. The fixed-length nonce rules out a
// proof for one nonce being stretched into one for another.
std::string focus_proof(std::string_view token, std::string_view nonce, std::string_view side);

// The request a second start sends.
std::string focus_request(uint16_t port, std::string_view nonce, std::string_view proof);
// Whether the reply is the launcher's own answer to the nonce: status 200, a whole
// head, and the launcher's proof in its header.
bool focus_reply_proves(std::string_view reply, std::string_view token, std::string_view nonce);

// How long one focus request may take: the first try is quick; later tries allow a
// busy launcher's full accept queue (a dropped connection attempt is retried by the
// system only after a second) and a slow answer.
struct FocusPatience {
    std::chrono::milliseconds connect{500};
    std::chrono::milliseconds answer{2000};
};
inline constexpr FocusPatience kFirstFocusTry{};
inline constexpr FocusPatience kLaterFocusTry{std::chrono::milliseconds(3500), std::chrono::milliseconds(5000)};

// Asks the launcher of the lock to bring its window forward. True only when that
// launcher answered with its proof.
bool running_launcher_took_over(const LockFile& lock, FocusPatience patience = kFirstFocusTry);
