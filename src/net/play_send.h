// The serverbound play packets that the game and the text-only client send: each
// sender builds one packet body and hands it to conn_send_packet. The session's own
// answers (keep-alive, pong, teleports, chunk batches, plugin channels) are sent by the
// session itself and are not here.
//
// Senders may be called from any thread at any time. Most of them first look at the
// shared in-play flag and quietly send nothing while the connection is logging in,
// reconfiguring or has been left, so a caller never has to know the phase; the few that
// take only a ConnWriter send whatever the phase. A sender that sends returns the
// write's error; callers usually drop it, as a broken connection ends the session on
// its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "net/item_stack.h"
#include "net/conn.h"
#include "net/packet_ids.h"
#include "net/raycast_hit.h"
#include "net/play_types.h"
#include "net/session_handles.h"

inline constexpr size_t kChatMaxCharacters = 256;
inline constexpr size_t kSuggestionMaxCharacters = 32500;
// The creative packet's hotbar slots follow the 36 slots of crafting, armour and the
// main inventory in the player's window.
inline constexpr int16_t kCreativeHotbarFirstSlot = 36;

// The game's sending handle: the connection's writer, its in-play flag and the
// client's settings that the client information changes.
struct PlaySender {
    std::shared_ptr<ConnWriter> conn_writer;
    std::shared_ptr<std::atomic<bool>> in_play;
    std::shared_ptr<ClientSettings> settings;
};

// The sending half of the session's handles.
PlaySender play_sender_of(const SessionHandles& handles);

// The game leaves the server: clears in_play, so every checking sender is silent from
// now on, then shuts the socket down under the writer lock.
void conn_shutdown(const PlaySender& sender);

// One changed slot of a container click, as the client predicts it.
struct ChangedSlot {
    int16_t slot = 0;
    ItemStack item;
    friend bool operator==(const ChangedSlot&, const ChangedSlot&) = default;
};

// One game tick's movement report.
struct MovementUpdate {
    double x = 0, y = 0, z = 0;
    float yaw = 0, pitch = 0;  // degrees
    bool on_ground = false;
    bool horizontal_collision = false;
    bool has_position = false;
    bool has_rotation = false;
};

// The movement keys held during one tick.
struct PlayerInput {
    bool forward = false;
    bool backward = false;
    bool left = false;
    bool right = false;
    bool jump = false;
    bool sneak = false;
    bool sprint = false;
};

// The first-person arm swing the right click restarts.
struct HandSwing {
    int32_t time = 0;
    bool swinging = false;
};

// What the player right-clicked, as the game knows it this tick.
struct UseRequest {
    std::optional<RaycastHit> block_target;  // used only when it hit a block
    bool entity_targeted = false;
    int32_t entity_id = 0;
    bool interact_flag = false;  // the game's own flag, the interact packet's last byte
    bool use_item_too = false;   // after using the block, use the held item as well
    float yaw = 0, pitch = 0;
};

// Senders that check in_play. Each returns nothing without sending when it is false.
Result<void> send_arm_swing(const PlaySender& sender);
// flags: 2 while flying, 0 when not.
Result<void> send_player_abilities(const PlaySender& sender, uint8_t flags);
Result<void> send_attack(const PlaySender& sender, int32_t entity_id);
Result<void> send_change_game_mode(const PlaySender& sender, uint8_t mode);
// Trimmed; empty sends nothing; at most 256 characters; a leading "/" makes it a
// command (without the "/"), anything else an unsigned chat message.
Result<void> send_chat(const PlaySender& sender, std::string_view text);
Result<void> send_respawn(const PlaySender& sender);
// Stores the view distance in the sender's settings for every later client
// information first, whatever the phase.
Result<void> send_client_information(const PlaySender& sender, uint8_t view_distance);
// The text is cut to its first 32500 characters.
Result<void> send_command_suggestion_request(const PlaySender& sender, int32_t transaction_id,
                                             std::string_view text);
// Items go in hashed form with no component hashes.
Result<void> send_container_click(const PlaySender& sender, int32_t container_id, int32_t state_id, int16_t slot,
                                  uint8_t button, int32_t mode, std::span<const ChangedSlot> changed_slots,
                                  const ItemStack& carried);
Result<void> send_close_container(const PlaySender& sender, int32_t container_id);
// face: the game's face index 0 to 5 (-X, +X, -Y, +Y, -Z, +Z); above 5 counts as 5.
// The player-action numbers: digging and its face change, the drops, the release of a
// used item and the swap of the hands.
enum class PlayerActionCode : uint8_t {
    StartDigging = 0, ChangeFace = 1, AbortDigging = 2, FinishDigging = 3,
    DropStack = 4, DropItem = 5, ReleaseUseItem = 6, SwapHands = 7,
};

Result<void> send_player_action(const PlaySender& sender, PlayerActionCode action, BlockPosition position, uint8_t face,
                                uint32_t sequence);
Result<void> send_player_command(const PlaySender& sender, int32_t entity_id, uint8_t action);
Result<void> send_player_input(const PlaySender& sender, const PlayerInput& input);
Result<void> send_set_held_item(const PlaySender& sender, uint8_t slot);
// Hotbar index 0 to 8: one item with no components.
Result<void> send_creative_hotbar_slot(const PlaySender& sender, uint8_t hotbar_index, int32_t item_id);
// The stack with its component patch as the server sent it, each added component
// given its byte length as this packet needs; a patch that cannot be rebuilt goes out
// as no components at all. Slot -1 throws the stack out.
Result<void> send_creative_slot(const PlaySender& sender, int16_t slot, const ItemStack& stack);
Result<void> send_use_item(const PlaySender& sender, uint32_t sequence, float yaw, float pitch);

// One tick's movement, then the tick end. The movement is left out while a server
// teleport waits to be applied (pending_teleports above 0).
Result<void> send_movement(const SessionHandles& handles, const std::optional<MovementUpdate>& update);

// The right click: interact with the targeted entity, else use the targeted block
// (and the held item when asked), else use the held item. Moves the block-change
// sequence counter and restarts the arm swing as the server expects. Without a sender
// nothing happens. Returns the block that was used, or a RaycastHit without a hit.
// Send errors are dropped.
RaycastHit send_use_item_on_block(const std::optional<PlaySender>& sender, uint32_t& sequence,
                                  const UseRequest& request, HandSwing& swing);

// Senders that send in every phase and need only the writer.
Result<void> send_container_button(ConnWriter& writer, int32_t container_id, int32_t button_id);
Result<void> send_place_recipe(ConnWriter& writer, int32_t container_id, int32_t recipe_id, bool make_all);
Result<void> send_recipe_book_settings(ConnWriter& writer, uint8_t book_id, bool open, bool filtering);
Result<void> send_select_trade(ConnWriter& writer, int32_t index);

// Pieces of the bodies, for the game code that builds its own packets and for tests.

// The game's face index (0 to 5: -X, +X, -Y, +Y, -Z, +Z) as the protocol numbers faces.
uint8_t protocol_face(uint8_t face_index);
// x in the top 26 bits, z in the next 26, y in the low 12.
uint64_t pack_block_position(BlockPosition position);
// The creative packet's length-delimited patch rebuilt from the patch as received, or
// nothing when the patch cannot be read.
std::optional<std::vector<uint8_t>> creative_patch_from_received(std::span<const uint8_t> received);
