// The signed player-chat packet, turned into one line of text "<name> body". The
// client does not check chat signatures; it reads past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"

inline constexpr size_t kChatBodyMaxLength = 1024;
inline constexpr size_t kChatMaxPreviousMessages = 20;
inline constexpr size_t kChatMaxFilterMaskWords = 64;
inline constexpr size_t kChatSignatureLength = 256;
inline constexpr const char* kInlineChatTypeMessage = "chat-type staat in het pakket zelf";

// Fails only when the header or the message body cannot be read. Anything wrong
// after the body gives the line "<?> body", as the sender is then unknown.
Result<std::string> decode_player_chat(std::span<const uint8_t> body);
