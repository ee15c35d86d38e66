#!/usr/bin/env node
// World, sound, chat, tag, attribute and trade packets as the npm minecraft-protocol
// server writes them (game version 26.1), with the values a client must decode from
// them, so the play decoders can be checked against an encoder that is not ours.
//
// Usage: node play_world_npm.js
// Prints one JSON array of cases {"what", "hex", "expect"}: "hex" is the packet body
// without its packet id, and "expect" a flat list of the decoded values in the order
// the test lists them. A sound given by id is expected as {"sound_id": n}, which the
// test looks up in its own list of names (the 26.1 list numbers sounds differently).
//
// Only packets whose layout 26.1 shares with protocol 777 are here. The level-particles
// packet is not: the two versions order its fields differently.
'use strict'

const path = require('path')

const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { createSerializer } = require(path.join(peers, 'minecraft-protocol'))

const serializer = createSerializer({ state: 'play', isServer: true, version: '26.1' })

// The body after the packet id's VarInt.
function body (name, params) {
  const packet = serializer.createPacketBuffer({ name, params })
  let at = 0
  while (packet[at] & 0x80) at++
  return packet.subarray(at + 1).toString('hex')
}

const cases = []
function add (what, name, params, expect) {
  cases.push({ what, hex: body(name, params), expect })
}

const seed = [0x12345678, -0x6543210f]

// Block updates: negative coordinates in every field, the section packing.
for (const [x, y, z, state] of [[-3, -64, 123456], [33554431, 2047, -33554432], [0, -1, 0]].map((p, i) => [...p, [9, 35722, 0][i]])) {
  add(`block ${x} ${y} ${z}`, 'block_change', { location: { x, y, z }, type: state }, [x, y, z, state])
}
{
  const section = { x: -1, z: 2, y: -4 }
  const entries = [[9, 3, 5, 7], [35000, 15, 15, 15], [0, 0, 0, 0]]  // state, x, z, y within the section
  const records = entries.map(([s, x, z, y]) => s * 4096 + (x << 8) + (z << 4) + y)
  const expect = []
  for (const [s, x, z, y] of entries) expect.push(section.x * 16 + x, section.y * 16 + y, section.z * 16 + z, s)
  add('section', 'multi_block_change', { chunkCoordinates: section, records }, expect)
  const far = { x: 2097151, z: -2097152, y: 524287 }
  add('far section', 'multi_block_change', { chunkCoordinates: far, records: [4096 + 0x1ff] },
    [far.x * 16 + 1, far.y * 16 + 15, far.z * 16 + 15, 1])
}

// Time: the first clock counts.
add('time', 'update_time', {
  age: [0, 5],
  clockUpdates: [{ id: 0, totalTicks: 6000, partialTick: 0.25, rate: 2 }, { id: 1, totalTicks: 1, partialTick: 0, rate: 9 }]
}, [6000, 2])

// Sounds: by id (the wire holds id + 1) and written out with and without a range.
add('sound by id', 'sound_effect', {
  sound: { soundId: 1057 }, soundCategory: 'music', x: 17, y: -8, z: 3, volume: 0.5, pitch: 1.25, seed
}, [{ sound_id: 1057 }, 2.125, -1, 0.375, 0.5, 1.25, 1])
add('sound inline with range', 'sound_effect', {
  sound: { data: { soundName: 'minecraft:custom.horn', fixedRange: 2.5 } }, soundCategory: 'ui', x: -1, y: 0, z: 8, volume: 2, pitch: 0.75, seed
}, ['custom.horn', -0.125, 0, 1, 2, 0.75, 10])
add('sound inline without range', 'sound_effect', {
  sound: { data: { soundName: 'zarn:beep' } }, soundCategory: 'player', x: 0, y: 0, z: 0, volume: 1, pitch: 1, seed
}, ['zarn:beep', 0, 0, 0, 1, 1, 7])
add('entity sound', 'entity_sound_effect', {
  sound: { soundId: 0 }, soundCategory: 'hostile', entityId: 300, volume: 0.25, pitch: 1.5, seed
}, [{ sound_id: 0 }, 300, 0.25, 1.5, 5])

// Explosions: 26.1 ends after the block-particle list, which keeps the sound.
add('explosion with knockback', 'explosion', {
  center: { x: 1.5, y: -2, z: 3 }, radius: 4, blockCount: 7, playerKnockback: { x: 0.5, y: 1, z: -1 },
  explosionParticle: { type: 'block', data: 4464 }, sound: { soundId: 3 }, blockParticles: []
}, [1.5, -2, 3, 4, 0.5, 1, -1, 'block', 4464, { sound_id: 3 }])
add('explosion without knockback', 'explosion', {
  center: { x: -100.25, y: 64, z: 0 }, radius: 0.5, blockCount: 0, playerKnockback: undefined,
  explosionParticle: { type: 'angry_villager' }, sound: { data: { soundName: 'minecraft:entity.generic.explode' } }, blockParticles: []
}, [-100.25, 64, 0, 0.5, null, null, null, 'angry_villager', null, 'entity.generic.explode'])

// Attributes, the modifiers combined as the game does.
{
  const properties = [
    { key: 'generic.max_health', value: 4, modifiers: [{ uuid: 'minecraft:a', amount: 2, operation: 0 }, { uuid: 'b', amount: 0.5, operation: 1 }, { uuid: 'c', amount: 1, operation: 2 }] },
    { key: 'generic.armor', value: 0.1, modifiers: [] },
    { key: 'generic.luck', value: -3, modifiers: [{ uuid: 'x', amount: 0.25, operation: 1 }, { uuid: 'y', amount: 0.5, operation: 1 }, { uuid: 'z', amount: -0.5, operation: 2 }, { uuid: 'w', amount: 3, operation: 2 }] }
  ]
  add('attributes', 'entity_update_attributes', { entityId: 12, properties }, [19, 18, 0, 0.1, 17, -3 * 1.75 * 0.5 * 4])
}

// Trades: costs are an item, a count and exact components (damage 3 and custom_name 6
// have the same ids in both versions); the result is a full stack.
{
  const name = (text) => ({ type: 'compound', name: '', value: { text: { type: 'string', value: text } } })
  const trades = [
    {
      inputItem1: { itemId: 812, itemCount: 12, components: [{ type: 'damage', data: 5 }] },
      outputItem: { itemCount: 1, itemId: 900, addedComponentCount: 1, removedComponentCount: 0, components: [{ type: 'custom_name', data: name('Zwaard') }], removeComponents: [] },
      inputItem2: { itemId: 7, itemCount: 64, components: [{ type: 'custom_name', data: name('Kist') }] },
      tradeDisabled: true, nbTradeUses: 3, maximumNbTradeUses: 12, xp: 5, specialPrice: -2, priceMultiplier: 0.05, demand: 9
    },
    {
      inputItem1: { itemId: 1, itemCount: 1, components: [] },
      outputItem: { itemCount: 2, itemId: 2, addedComponentCount: 0, removedComponentCount: 0, components: [], removeComponents: [] },
      inputItem2: undefined,
      tradeDisabled: false, nbTradeUses: 0, maximumNbTradeUses: 1, xp: 0, specialPrice: 0, priceMultiplier: 0, demand: -1
    }
  ]
  const expect = []
  expect.push(812, 12, 5, null, 900, 1, 'Zwaard', true, 7, 64, 'Kist', true, 3, 12, 5, -2, Math.fround(0.05), 9)
  expect.push(1, 1, 0, null, 2, 2, null, false, null, null, null, false, 0, 1, 0, 0, 0, -1)
  add('trades', 'trade_list', { windowId: 4, trades, villagerLevel: 3, experience: 10, isRegularVillager: true, canRestock: true }, expect)
}

// Tags: only the item registry's are kept, under names without "minecraft:".
add('tags', 'tags', {
  tags: [
    { tagType: 'minecraft:block', tags: [{ tagName: 'minecraft:logs', entries: [1, 2] }] },
    { tagType: 'minecraft:item', tags: [{ tagName: 'minecraft:planks', entries: [13, 300, 70000] }, { tagName: 'zarn:leeg', entries: [] }] },
    { tagType: 'item', tags: [{ tagName: 'minecraft:planks', entries: [5] }] }
  ]
}, ['planks', 5, 'zarn:leeg'])

// Player chat: signature, previous messages with and without their own signature, a
// filter mask, a registry chat type and the sender's name.
{
  const base = {
    globalIndex: 1, senderUuid: '00000000-0000-0000-0000-000000000001', index: 0, plainMessage: 'hallo daar',
    timestamp: [0, 1], salt: [0, 2], filterType: 0, type: { chatType: 0 },
    networkName: { type: 'string', value: 'Steve' }, networkTargetName: undefined
  }
  add('chat', 'player_chat', {
    ...base, signature: Buffer.alloc(256, 1), previousMessages: [{ id: 0, signature: Buffer.alloc(256, 7) }, { id: 3 }],
    unsignedChatContent: undefined, filterType: 2, filterTypeMask: [[0, 1], [2, 3]]
  }, ['<Steve> hallo daar'])
  add('chat unsigned content', 'player_chat', {
    ...base, signature: undefined, previousMessages: [], unsignedChatContent: { type: 'string', value: 'anders' }
  }, ['<Steve> anders'])
  add('chat nameless', 'player_chat', {
    ...base, signature: undefined, previousMessages: [], unsignedChatContent: undefined, networkName: { type: 'string', value: '' }
  }, ['<?> hallo daar'])
}

process.stdout.write(JSON.stringify(cases) + '\n')
