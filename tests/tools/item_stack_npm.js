#!/usr/bin/env node
// Item stacks as the npm minecraft-protocol server writes them (game version 26.1),
// with the values a client must read from them, so the item stack reader can be
// checked against an encoder that is not ours.
//
// Usage: node item_stack_npm.js
// Prints one JSON array of cases {"what", "hex", "slots", "expect"}: "hex" is an item
// stack list (VarInt count, then the slots) in the form protocol 777 uses, "slots" its
// length, and "expect" one entry per slot: null for an empty slot, else the stack's
// fields (raw_patch as hex, null when the patch was empty).
//
// Component type ids moved between 26.1 and 777 (777 inserts new components), so each
// component's data is written by the library on its own and put behind its 777 type
// id here. Only components whose data layout is the same in both versions are used;
// stacks nested inside components use ids below 40 only, which did not move. The
// "direct" cases are whole window_items bodies from the library, unchanged, for
// stacks whose component ids did not move.
'use strict'

const path = require('path')

const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { createSerializer } = require(path.join(peers, 'minecraft-protocol'))

const version = '26.1'
const serializer = createSerializer({ state: 'play', isServer: true, version })

// 777 type ids by name (the registry order of 26.3).
const ids777 = {
  custom_data: 0, max_stack_size: 1, max_damage: 2, damage: 3, unbreakable: 4, use_effects: 5,
  custom_name: 6, minimum_attack_charge: 7, item_name: 9, item_model: 10, lore: 11, rarity: 12,
  enchantments: 13, attribute_modifiers: 16, custom_model_data: 17, tooltip_display: 18,
  repair_cost: 19, creative_slot_lock: 20, enchantment_glint_override: 21, glider: 34,
  tooltip_style: 35, stored_enchantments: 45, dye: 46, dyed_color: 47, map_id: 48,
  map_post_processing: 50, charged_projectiles: 51, bundle_contents: 52, potion_contents: 53,
  potion_duration_scale: 54, suspicious_stew_effects: 55, writable_book_content: 56,
  written_book_content: 57, trim: 58, entity_data: 60, bucket_entity_data: 61,
  block_entity_data: 62, ominous_bottle_amplifier: 65, lodestone_tracker: 69,
  firework_explosion: 70, fireworks: 71, profile: 72, note_block_sound: 73, banner_patterns: 74,
  base_color: 75, container: 77, block_state: 78, break_sound: 83, 'villager/variant': 88,
  'wolf/collar': 91, 'chicken/variant': 104, 'painting/variant': 109, 'cat/collar': 114,
  'shulker/color': 116
}

function varint (value) {
  const out = []
  let bits = value >>> 0
  while (bits >= 0x80) { out.push((bits & 0x7f) | 0x80); bits >>>= 7 }
  out.push(bits)
  return Buffer.from(out)
}

function varintLength (buffer, offset) {
  let length = 1
  while (buffer[offset + length - 1] & 0x80) length++
  return length
}

// The slot bytes of a set_slot body (window 0, state 0, slot 0) the library wrote.
function librarySlot (item) {
  const buffer = serializer.createPacketBuffer({ name: 'set_slot', params: { windowId: 0, stateId: 0, slot: 0, item } })
  return buffer.subarray(varintLength(buffer, 0) + 4)
}

// The data bytes the library writes for one component, without its type id.
function componentData (type, data) {
  const slot = librarySlot({
    itemCount: 1, itemId: 1, addedComponentCount: 1, removedComponentCount: 0,
    components: [{ type, data }], removeComponents: []
  })
  const head = 4 // count 1, item 1, one added, none removed: one byte each
  return slot.subarray(head + varintLength(slot, head))
}

// A stack in 777 form from components [name, data] and removed names.
function stack777 (count, itemId, components, removed = []) {
  const parts = [varint(components.length), varint(removed.length)]
  for (const [name, data] of components) {
    if (!(name in ids777)) throw new Error('no 777 id for ' + name)
    parts.push(varint(ids777[name]), componentData(name, data))
  }
  for (const name of removed) parts.push(varint(ids777[name]))
  const patch = Buffer.concat(parts)
  return { bytes: Buffer.concat([varint(count), varint(itemId), patch]), patch }
}

const text = value => ({ type: 'string', value })
const compound = value => ({ type: 'compound', name: '', value })
const nbtText = value => text(value)

function expectStack (count, itemId, patch, fields = {}) {
  return Object.assign({
    item_id: itemId,
    count,
    damage: 0,
    max_damage: null,
    display_name: null,
    lore: [],
    dyed_color: null,
    glint: false,
    unbreakable: false,
    book_title: null,
    book_pages: [],
    raw_patch: patch.length >= 3 ? patch.toString('hex') : null
  }, fields)
}

const cases = []

function single (what, count, itemId, components, fields, removed = []) {
  const { bytes, patch } = stack777(count, itemId, components, removed)
  cases.push({
    what,
    hex: Buffer.concat([varint(1), bytes]).toString('hex'),
    slots: 1,
    expect: [expectStack(count, itemId, patch, fields)]
  })
  return { bytes, expect: expectStack(count, itemId, patch, fields) }
}

// A nested template stack whose components did not move between the versions.
const nested = (itemId, itemCount, components = []) => ({
  itemId, itemCount, addedComponentCount: components.length, removedComponentCount: 0,
  components: components.map(([type, data]) => ({ type, data })), removeComponents: []
})

const built = []
built.push(single('plain stack', 64, 812, [], {}))
built.push(single('damage and maximum damage', 1, 900, [['max_damage', 250], ['damage', 17]], { damage: 17, max_damage: 250 }))
built.push(single('unbreakable and glider', 1, 5, [['unbreakable', undefined], ['glider', undefined]], { unbreakable: true }))
built.push(single('custom name over item name', 1, 7, [['item_name', nbtText('Stok')], ['custom_name', nbtText('Toverstaf')]], { display_name: 'Toverstaf' }))
built.push(single('item name alone', 1, 7, [['item_name', compound({ text: text('Oude '), extra: { type: 'list', value: { type: 'string', value: ['kist'] } } })]], { display_name: 'Oude kist' }))
built.push(single('lore lines', 1, 8, [['lore', [nbtText('eerste'), nbtText('tweede')]]], { lore: ['eerste', 'tweede'] }))
built.push(single('enchantments then glint override off', 1, 9, [['enchantments', { enchantments: [{ id: 3, level: 2 }, { id: 12, level: 1 }] }], ['enchantment_glint_override', false]], { glint: false }))
built.push(single('stored enchantments', 1, 10, [['stored_enchantments', { enchantments: [{ id: 5, level: 4 }] }]], { glint: true }))
built.push(single('dyed colour with top bits', 1, 11, [['dyed_color', -1]], { dyed_color: 0xffffff }))
built.push(single('numbers and flags', 3, 12, [
  ['max_stack_size', 16], ['rarity', 'epic'], ['repair_cost', 300], ['creative_slot_lock', undefined],
  ['minimum_attack_charge', 0.5], ['use_effects', { can_sprint: true, interact_vibrations: false, speed_multiplier: 0.2 }],
  ['item_model', 'minecraft:stick'], ['tooltip_style', 'zarn:rand'], ['dye', 'red'], ['map_id', 42],
  ['map_post_processing', 1], ['potion_duration_scale', 1.5], ['ominous_bottle_amplifier', 3],
  ['note_block_sound', 'minecraft:block.note_block.harp'], ['base_color', 'blue']
], {}))
built.push(single('attribute modifiers and model data', 1, 13, [
  ['attribute_modifiers', [
    { typeId: 4, name: 'zarn:snel', value: 0.25, operation: 'add', slot: 'main_hand', display: { type: 'default' } },
    { typeId: 9, name: 'zarn:sterk', value: -1.5, operation: 'multiply_total', slot: 'armor', display: { type: 'override', component: nbtText('+2') } }
  ]],
  ['custom_model_data', { floats: [1.5, 2], flags: [true, false, true], strings: ['a', 'bc'], colors: [0x123456] }],
  ['tooltip_display', { hideTooltip: false, hiddenComponents: [3, 11, 13] }],
  ['custom_data', compound({ geheim: text('waarde'), getal: { type: 'int', value: 7 } })]
], {}))
built.push(single('potion and stew effects', 1, 14, [
  ['potion_contents', {
    potionId: 5,
    customColor: 0x3366ff,
    customEffects: [
      { id: 1, details: { amplifier: 1, duration: 200, ambient: false, showParticles: true, showIcon: true, hiddenEffect: { amplifier: 0, duration: 400, ambient: false, showParticles: true, showIcon: false, hiddenEffect: undefined } } },
      { id: 7, details: { amplifier: 0, duration: 1, ambient: true, showParticles: false, showIcon: false, hiddenEffect: undefined } }
    ],
    customName: 'zarn'
  }],
  ['suspicious_stew_effects', { effects: [{ effect: 3, duration: 160 }, { effect: 9, duration: 80 }] }]
], {}))
built.push(single('writable book', 1, 15, [['writable_book_content', { pages: [{ content: 'bladzijde een', filteredContent: undefined }, { content: 'twee', filteredContent: 'tw**' }] }]], { book_pages: ['bladzijde een', 'twee'] }))
built.push(single('written book', 1, 16, [['written_book_content', {
  rawTitle: 'Dagboek', filteredTitle: undefined, author: 'Zarn', generation: 1,
  pages: [{ content: nbtText('Hallo'), filteredContent: undefined }, { content: nbtText('Daar'), filteredContent: undefined }],
  resolved: true
}]], { book_title: 'Dagboek', book_pages: ['Hallo', 'Daar'] }))
built.push(single('trim, entity and block entity data', 1, 17, [
  ['trim', { material: { materialId: 2 }, pattern: { patternId: 0 } }],
  ['entity_data', { type: 12, data: compound({ id: text('minecraft:pig') }) }],
  ['bucket_entity_data', compound({ Age: { type: 'int', value: 3 } })],
  ['block_entity_data', { type: 4, data: compound({ Lock: text('') }) }]
], {}))
built.push(single('lodestone, fireworks and profile', 1, 18, [
  ['lodestone_tracker', { globalPosition: { dimensionName: 'minecraft:overworld', location: { x: 10, y: 64, z: -20 } }, tracked: true }],
  ['firework_explosion', { shape: 'star', colors: [1, 2, 3], fadeColors: [4], hasTrail: true, hasTwinkle: false }],
  ['fireworks', { flightDuration: 2, explosions: [{ shape: 'burst', colors: [], fadeColors: [5, 6], hasTrail: false, hasTwinkle: true }] }],
  ['profile', { type: 'complete', uuid: '0123abcd-0000-4000-8000-00000000abcd', name: 'Notch', properties: [{ name: 'textures', value: 'e30=', signature: 'c2ln' }], skinPatch: { body: undefined, cape: 'zarn:cape', elytra: undefined, model: 'slim' } }]
], {}))
built.push(single('partial profile, banner and block state', 1, 19, [
  ['profile', { type: 'partial', name: 'Alex', uuid: undefined, properties: [], skinPatch: { body: undefined, cape: undefined, elytra: undefined, model: undefined } }],
  ['banner_patterns', { layers: [{ pattern: { patternId: 3 }, colorId: 14 }, { pattern: { data: { assetId: 'zarn:streep', translationKey: 'zarn.streep' } }, colorId: 1 }] }],
  ['block_state', { properties: [{ name: 'facing', value: 'north' }, { name: 'lit', value: 'true' }] }]
], {}))
built.push(single('sounds and variants', 1, 20, [
  ['break_sound', { data: { soundName: 'zarn:knal', fixedRange: 16 } }],
  ['break_sound', { soundId: 41 }],
  ['villager/variant', 2], ['wolf/collar', 'lime'], ['chicken/variant', { variantId: 1 }],
  ['painting/variant', { variantId: 7 }], ['cat/collar', 'black'], ['shulker/color', 'white']
], {}))
built.push(single('nested stacks', 1, 21, [
  ['bundle_contents', { contents: [nested(30, 2), nested(31, 1, [['custom_name', nbtText('binnen')], ['damage', 4]])] }],
  ['charged_projectiles', { projectiles: [nested(32, 1)] }],
  ['container', { contents: [nested(33, 5), undefined, nested(34, 1, [['lore', [nbtText('diep')]], ['enchantment_glint_override', true]])] }]
], {}))
built.push(single('removed components only', 2, 22, [], {}, ['damage', 'custom_name']))

// A full player inventory: 46 slots, components on some, empty slots between.
{
  const parts = [varint(46)]
  const expect = []
  for (let i = 0; i < 46; i++) {
    if (i % 5 === 1) { parts.push(varint(0)); expect.push(null); continue }
    const pick = built[i % built.length]
    parts.push(pick.bytes)
    expect.push(pick.expect)
  }
  cases.push({ what: 'inventory of 46 slots', hex: Buffer.concat(parts).toString('hex'), slots: 46, expect })
}

// Whole window_items bodies from the library, for component ids that did not move.
{
  const items = []
  const expect = []
  items.push({ itemCount: 0 }); expect.push(null)
  items.push(nested(812, 64)); expect.push(null) // filled in below
  items.push({
    itemCount: 1, itemId: 900, addedComponentCount: 4, removedComponentCount: 1,
    components: [
      { type: 'damage', data: 9 }, { type: 'custom_name', data: nbtText('Zeis') },
      { type: 'lore', data: [nbtText('scherp')] }, { type: 'enchantments', data: { enchantments: [{ id: 1, level: 1 }] } }
    ],
    removeComponents: [{ type: 'repair_cost' }]
  })
  const buffer = serializer.createPacketBuffer({ name: 'window_items', params: { windowId: 0, stateId: 3, items, carriedItem: { itemCount: 0 } } })
  // Skip the packet id, the window id and the state id; drop the carried item (one 0 byte).
  let offset = varintLength(buffer, 0)
  offset += varintLength(buffer, offset)
  offset += varintLength(buffer, offset)
  const list = buffer.subarray(offset, buffer.length - 1)
  expect[1] = expectStack(64, 812, Buffer.from([0, 0]))
  // The list count, the empty slot, then slot two (count, item 812, two zero counts).
  const third = 1 + 1 + 1 + varint(812).length + 2
  const patch = list.subarray(third + 1 + varint(900).length)
  expect.push(expectStack(1, 900, patch, { damage: 9, display_name: 'Zeis', lore: ['scherp'], glint: true }))
  cases.push({ what: 'direct window_items', hex: list.toString('hex'), slots: 3, expect })
}

process.stdout.write(JSON.stringify(cases) + '\n')
