#!/usr/bin/env node
// Entity packets as the npm minecraft-protocol server writes them (game version
// 26.1), with the values a client must decode from them, so the entity decoders can
// be checked against an encoder that is not ours.
//
// Usage: node entity_packets.js
// Prints one JSON object a line: {"name", "id", "body", "expect"}. "id" is the play
// id of protocol 777 (the library's own 26.1 id is stripped with the rest of the
// packet head), "body" the hex bytes after the id, and "expect" the decoded packet:
// "kind" names the alternative and the other members its fields. Angles are given in
// degrees (byte * 360 / 256); packed velocities as the library's own reader decodes
// them; UUIDs as 32 lowercase hex digits.
//
// Only packets whose layout is the same in both versions are written.
'use strict'

const path = require('path')

const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { createSerializer, createDeserializer } = require(path.join(peers, 'minecraft-protocol'))

const version = '26.1'
const serializer = createSerializer({ state: 'play', isServer: true, version })
const deserializer = createDeserializer({ state: 'play', isServer: false, version })

// Play ids of protocol 777 by the library's packet name, taken by the game's packet
// name from the test servers' table (packet_ids.json), never from the client.
const play = require(path.join(__dirname, 'packet_ids.json')).play.clientbound
const ids = {
  spawn_entity: play.add_entity,
  animation: play.animate,
  hurt_animation: play.hurt_animation,
  player_remove: play.player_info_remove,
  player_info: play.player_info_update,
  entity_destroy: play.remove_entities,
  entity_head_rotation: play.rotate_head,
  entity_metadata: play.set_entity_data,
  attach_entity: play.set_entity_link,
  entity_velocity: play.set_entity_motion,
  entity_equipment: play.set_equipment,
  set_passengers: play.set_passengers,
  collect: play.take_item_entity,
  entity_teleport: play.teleport_entity
}

// A fixed xorshift32 so the random cases are the same on every run.
let seed = 0x2545f491
function random () {
  seed ^= seed << 13; seed >>>= 0
  seed ^= seed >>> 17
  seed ^= seed << 5; seed >>>= 0
  return seed / 4294967296
}
function randomInt (low, high) { return low + Math.floor(random() * (high - low + 1)) }
function randomUuid () {
  let hex = ''
  for (let i = 0; i < 32; i++) hex += '0123456789abcdef'[randomInt(0, 15)]
  return hex.slice(0, 8) + '-' + hex.slice(8, 12) + '-' + hex.slice(12, 16) + '-' + hex.slice(16, 20) + '-' + hex.slice(20)
}
const hexUuid = (uuid) => uuid.replace(/-/g, '')
const angle = (byte) => byte * 360 / 256
const f32 = (value) => Math.fround(value)

function emit (name, params, expect) {
  const buffer = serializer.createPacketBuffer({ name, params })
  // Skip the library's packet id (one VarInt).
  let offset = 0
  while (buffer[offset] & 0x80) offset++
  offset++
  process.stdout.write(JSON.stringify({
    name,
    id: ids[name],
    body: buffer.subarray(offset).toString('hex'),
    expect
  }) + '\n')
  return buffer
}

// The library's decoding of a packet it encoded; used for the packed velocity, whose
// quantisation is the library's business.
function parsed (buffer) { return deserializer.parsePacketBuffer(buffer).data.params }

for (let i = 0; i < 12; i++) {
  const velocity = i === 0
    ? { x: 0, y: 0, z: 0 }
    : { x: (random() - 0.5) * (i < 6 ? 6 : 300), y: (random() - 0.5) * 2, z: (random() - 0.5) * (i < 6 ? 1 : 40) }
  const params = {
    entityId: randomInt(-5, 1 << 30),
    objectUUID: randomUuid(),
    type: randomInt(0, 160),
    x: (random() - 0.5) * 6e7,
    y: randomInt(-64, 320) + random(),
    z: (random() - 0.5) * 1e4,
    velocity,
    pitch: randomInt(-128, 127),
    yaw: randomInt(-128, 127),
    headPitch: randomInt(-128, 127),
    objectData: randomInt(-1000, 100000)
  }
  const buffer = serializer.createPacketBuffer({ name: 'spawn_entity', params })
  const back = parsed(buffer).velocity
  emit('spawn_entity', params, {
    kind: 'Spawn',
    entity_id: params.entityId,
    uuid: hexUuid(params.objectUUID),
    entity_type: params.type,
    x: params.x,
    y: params.y,
    z: params.z,
    velocity_x: back.x,
    velocity_y: back.y,
    velocity_z: back.z,
    pitch: angle(params.pitch),
    yaw: angle(params.yaw),
    head_yaw: angle(params.headPitch),
    data: params.objectData
  })
}

for (let i = 0; i < 8; i++) {
  const velocity = { x: (random() - 0.5) * (i * i + 0.01), y: (random() - 0.5) * 3, z: (random() - 0.5) * 9 }
  const params = { entityId: randomInt(0, 1e6), velocity }
  const buffer = serializer.createPacketBuffer({ name: 'entity_velocity', params })
  const back = parsed(buffer).velocity
  emit('entity_velocity', params, { kind: 'Velocity', entity_id: params.entityId, x: back.x, y: back.y, z: back.z })
}

for (const animation of [0, 3]) {
  emit('animation', { entityId: 4242, animation }, { kind: 'Swing', entity_id: 4242 })
}
emit('hurt_animation', { entityId: 17, yaw: -135.25 }, { kind: 'Hurt', entity_id: 17, direction: f32(-135.25) })

const removed = [randomUuid(), randomUuid(), randomUuid()]
emit('player_remove', { players: removed }, { kind: 'PlayerInfoRemove', uuids: removed.map(hexUuid) })
emit('entity_destroy', { entityIds: [1, 2, 300000, -1] }, { kind: 'RemoveEntities', entity_ids: [1, 2, 300000, -1] })
emit('entity_head_rotation', { entityId: 99, headYaw: -64 }, { kind: 'HeadRotation', entity_id: 99, head_yaw: angle(-64) })
emit('attach_entity', { entityId: 12, vehicleId: -1 }, { kind: 'Link', entity_id: 12, other_entity_id: -1 })
emit('set_passengers', { entityId: 50, passengers: [51, 52, 53] }, { kind: 'Passengers', vehicle_id: 50, passenger_ids: [51, 52, 53] })
emit('collect', { collectedEntityId: 7, collectorEntityId: 8, pickupItemCount: 23 }, { kind: 'TakeItem', collected_id: 7, collector_id: 8, count: 23 })

for (const flags of [0, 0x19, 0x1ff]) {
  const params = {
    entityId: 321,
    x: -1234.5625,
    y: 64.000244140625,
    z: 9e6 + 0.125,
    dx: 0.5,
    dy: -0.25,
    dz: 2,
    yaw: 123.456,
    pitch: -45.5,
    flags: {
      x: !!(flags & 1), y: !!(flags & 2), z: !!(flags & 4), yaw: !!(flags & 8), pitch: !!(flags & 16),
      dx: !!(flags & 32), dy: !!(flags & 64), dz: !!(flags & 128), yawDelta: !!(flags & 256)
    },
    onGround: true
  }
  emit('entity_teleport', params, {
    kind: 'Teleport',
    entity_id: 321,
    x: params.x,
    y: params.y,
    z: params.z,
    yaw: f32(params.yaw),
    pitch: f32(params.pitch),
    relative_flags: flags
  })
}

const stack = (itemId, itemCount) => ({ itemCount, itemId, addedComponentCount: 0, removedComponentCount: 0, components: [], removeComponents: [] })
emit('entity_equipment', {
  entityId: 77,
  equipments: [{ slot: 0, item: stack(812, 1) }, { slot: 5, item: { itemCount: 0 } }, { slot: 2, item: stack(1, 64) }]
}, {
  kind: 'Equipment',
  entity_id: 77,
  items: [[0, 812, 1], [5, 'empty'], [2, 1, 64]]
})

// Synced data: every serializer whose wire form is the same in both versions. The
// library writes a long as a 32-bit VarInt, so the long stays small and positive.
const position = { x: -30000000 + 17, y: -64, z: 29999983 }
const uuid = randomUuid()
emit('entity_metadata', {
  entityId: 1234,
  metadata: [
    { key: 0, type: 'byte', value: -2 },
    { key: 1, type: 'int', value: -300 },
    { key: 2, type: 'long', value: 123456789 },
    { key: 3, type: 'float', value: 20.5 },
    { key: 4, type: 'string', value: 'Grüße' },
    { key: 5, type: 'component', value: { type: 'string', value: 'Jeb' } },
    { key: 6, type: 'optional_component', value: { type: 'string', value: 'Steve' } },
    { key: 7, type: 'optional_component', value: undefined },
    { key: 8, type: 'item_stack', value: stack(905, 16) },
    { key: 9, type: 'boolean', value: true },
    { key: 10, type: 'rotations', value: { pitch: 1.5, yaw: -2.25, roll: 360 } },
    { key: 11, type: 'block_pos', value: position },
    { key: 12, type: 'optional_block_pos', value: position },
    { key: 13, type: 'optional_block_pos', value: undefined },
    { key: 14, type: 'direction', value: 5 },
    { key: 15, type: 'optional_uuid', value: uuid },
    { key: 16, type: 'block_state', value: 4464 },
    { key: 17, type: 'optional_block_state', value: 0 },
    { key: 18, type: 'particle', value: { type: 'angry_villager' } },
    { key: 19, type: 'particles', value: [{ type: 'angry_villager' }, { type: 'angry_villager' }] },
    { key: 20, type: 'villager_data', value: { villagerType: 2, villagerProfession: 11, level: 5 } },
    { key: 21, type: 'optional_unsigned_int', value: 0 },
    { key: 22, type: 'optional_unsigned_int', value: 8 },
    { key: 23, type: 'pose', value: 5 },
    { key: 24, type: 'cat_variant', value: 3 },
    { key: 25, type: 'zombie_nautilus_variant', value: 1 },
    { key: 26, type: 'optional_global_pos', value: { dimensionName: 'minecraft:the_nether', location: position } },
    { key: 27, type: 'painting_variant', value: { variantId: 7 } },
    { key: 28, type: 'sniffer_state', value: 4 },
    { key: 29, type: 'weathering_copper_golem_state', value: 2 },
    { key: 30, type: 'vector3', value: { x: 0.5, y: -1, z: 1e-3 } },
    { key: 31, type: 'quaternion', value: { x: 0, y: 0.7071068, z: 0, w: 0.7071068 } },
    { key: 32, type: 'humanoid_arm', value: 'left' }
  ]
}, {
  kind: 'SetData',
  entity_id: 1234,
  values: [
    [0, 'Byte', 254],
    [1, 'Int', -300],
    [2, 'Long', 123456789],
    [3, 'Float', 20.5],
    [4, 'String', 'Grüße'],
    [5, 'Text', 'Jeb'],
    [6, 'OptionalText', 'Steve'],
    [7, 'OptionalText', null],
    [8, 'Item', 905, 16],
    [9, 'Boolean', true],
    [10, 'Rotations', 1.5, -2.25, 360],
    [11, 'BlockPos', position.x, position.y, position.z],
    [12, 'OptionalBlockPos', position.x, position.y, position.z],
    [13, 'OptionalBlockPos', null],
    [14, 'Direction', 5],
    [15, 'OptionalUuid', hexUuid(uuid)],
    [16, 'BlockState', 4464],
    [17, 'OptionalBlockState', 0],
    [18, 'Particle', 'angry_villager'],
    [19, 'Skipped'],
    [20, 'VillagerData', 2, 11, 5],
    [21, 'OptionalUnsignedInt', null],
    [22, 'OptionalUnsignedInt', 7],
    [23, 'Pose', 5],
    [24, 'RegistryId', 3],
    [25, 'RegistryId', 1],
    [26, 'Skipped'],
    [27, 'PaintingVariant', 'Registered', 7],
    [28, 'EnumValue', 4],
    [29, 'EnumValue', 2],
    [30, 'Vector3', f32(0.5), -1, f32(1e-3)],
    [31, 'Quaternion', 0, f32(0.7071068), 0, f32(0.7071068)],
    [32, 'EnumValue', 0]
  ]
})

// Player list: one update with every action, one with only the cheap ones. The list
// order and hat actions are set together: the library numbers their two bits the
// other way round, and with both set the fields follow in the same order.
const players = [randomUuid(), randomUuid()]
const allActions = {
  add_player: true,
  initialize_chat: true,
  update_game_mode: true,
  update_listed: true,
  update_latency: true,
  update_display_name: true,
  update_hat: true,
  update_list_order: true
}
emit('player_info', {
  action: allActions,
  data: [
    {
      uuid: players[0],
      player: {
        name: 'Notch',
        properties: [
          { name: 'textures', value: 'eyJmaXJzdCI6MX0=', signature: 'c2ln' },
          { name: 'other', value: 'x', signature: undefined },
          { name: 'textures', value: 'eyJzZWNvbmQiOjJ9', signature: undefined }
        ]
      },
      chatSession: {
        uuid: randomUuid(),
        publicKey: { expireTime: 1700000000000n, keyBytes: Buffer.alloc(294, 7), keySignature: Buffer.alloc(512, 9) }
      },
      gamemode: 1,
      listed: 1,
      latency: 87,
      displayName: { type: 'string', value: 'De Baas' },
      listPriority: -3,
      showHat: true
    },
    {
      uuid: players[1],
      player: { name: 'Alex', properties: [] },
      chatSession: undefined,
      gamemode: 3,
      listed: 0,
      latency: 0,
      displayName: undefined,
      listPriority: 12,
      showHat: false
    }
  ]
}, {
  kind: 'PlayerInfoUpdate',
  entries: [
    { uuid: hexUuid(players[0]), name: 'Notch', textures: 'eyJzZWNvbmQiOjJ9', game_mode: 1, listed: true, latency: 87, display_change: 'Set', display_name: 'De Baas', list_order: -3, show_hat: true },
    { uuid: hexUuid(players[1]), name: 'Alex', textures: null, game_mode: 3, listed: false, latency: 0, display_change: 'Cleared', display_name: '', list_order: 12, show_hat: false }
  ]
})
emit('player_info', {
  action: { update_latency: true, update_game_mode: true },
  data: [{ uuid: players[1], gamemode: 0, latency: 250 }]
}, {
  kind: 'PlayerInfoUpdate',
  entries: [
    { uuid: hexUuid(players[1]), name: null, textures: null, game_mode: 0, listed: null, latency: 250, display_change: 'NotGiven', display_name: '', list_order: null, show_hat: null }
  ]
})
