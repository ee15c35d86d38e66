// Encodes serverbound play packets with minecraft-protocol's own serializer (26.1
// definitions) and prints one JSON line per packet: the case name and the body in
// hexadecimal, without the packet id. The sender tests build the same packets with our
// senders and compare the bodies.
'use strict';
const path = require('path');
const peers = path.join(__dirname, '..', 'peers', 'node_modules');
const { createSerializer } = require(path.join(peers, 'minecraft-protocol'));
const serializer = createSerializer({ state: 'play', isServer: false, version: '26.1' });

const hashed = (itemId, itemCount) => ({ itemId, itemCount, components: [], removeComponents: [] });

const cases = [
  ['attack', 'attack', { entityId: 300 }],
  ['change_game_mode', 'change_gamemode', { mode: 'creative' }],
  ['chat_command', 'chat_command', { command: 'gamemode creative' }],
  ['chat_message', 'chat_message', {
    message: 'hallo', timestamp: [0, 0], salt: [0, 0], signature: undefined,
    offset: 0, acknowledged: Buffer.alloc(3), checksum: 0,
  }],
  ['respawn', 'client_command', { actionId: 'perform_respawn' }],
  ['tick_end', 'tick_end', {}],
  ['suggestion', 'tab_complete', { transactionId: 1, text: ' /tp' }],
  ['container_button', 'enchant_item', { windowId: 2, enchantment: 3 }],
  ['container_click', 'window_click', {
    windowId: 0, stateId: 1, slot: 5, mouseButton: 0, mode: 0,
    changedSlots: [{ location: 3, item: hashed(812, 64) }, { location: 4, item: undefined }],
    cursorItem: hashed(1, 2),
  }],
  ['close_container', 'close_window', { windowId: 5 }],
  ['interact', 'use_entity', { target: 42, hand: 'main_hand', location: { x: 0, y: 0, z: 0 }, sneaking: true }],
  ['move_position', 'position', { x: 1.5, y: 64, z: -2.25, flags: { onGround: true, hasHorizontalCollision: false } }],
  ['move_position_rotation', 'position_look', {
    x: 1.5, y: 64, z: -2.25, yaw: 90, pitch: -12.5, flags: { onGround: false, hasHorizontalCollision: true },
  }],
  ['move_rotation', 'look', { yaw: 90, pitch: -12.5, flags: { onGround: true, hasHorizontalCollision: true } }],
  ['move_flags', 'flying', { flags: { onGround: true, hasHorizontalCollision: false } }],
  ['place_recipe', 'craft_recipe_request', { windowId: 1, recipeId: 300, makeAll: true }],
  ['player_action', 'block_dig', { status: 0, location: { x: -1, y: 64, z: 1 }, face: 0, sequence: 7 }],
  ['player_command', 'entity_action', { entityId: 42, actionId: 'start_sprinting', jumpBoost: 0 }],
  ['player_input', 'player_input', { inputs: { forward: true, jump: true, sprint: true } }],
  ['recipe_book_settings', 'recipe_book', { bookId: 2, bookOpen: true, filterActive: false }],
  ['select_trade', 'select_trade', { slot: 3 }],
  ['set_held_item', 'held_item_slot', { slotId: 4 }],
  ['creative_hotbar_slot', 'set_creative_slot', {
    slot: 44, item: { itemCount: 1, itemId: 812, addedComponentCount: 0, removedComponentCount: 0, components: [], removeComponents: [] },
  }],
  ['creative_slot_empty', 'set_creative_slot', { slot: -1, item: { itemCount: 0 } }],
  ['use_item_on_block', 'block_place', {
    hand: 'main_hand', location: { x: 10, y: 70, z: -5 }, direction: 1,
    cursorX: 0.5, cursorY: 1, cursorZ: 0.25, insideBlock: false, worldBorderHit: false, sequence: 9,
  }],
  ['use_item', 'use_item', { hand: 'main_hand', sequence: 5, rotation: { x: 90, y: -45 } }],
];

for (const [name, packet, params] of cases) {
  const bytes = serializer.createPacketBuffer({ name: packet, params });
  // Every id here is below 128, so the id is the first byte.
  console.log(JSON.stringify({ name, hex: bytes.subarray(1).toString('hex') }));
}
