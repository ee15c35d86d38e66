#!/usr/bin/env node
// Recipe-book-add and place-ghost-recipe packet bodies serialized by the npm
// minecraft-protocol library (game version 26.1, whose recipe layouts are those of
// this client's protocol except where noted), with the values each should decode
// to, so the recipe readers can be checked against an encoder that is not ours.
//
// Usage: node recipe_packets.js
// Prints one JSON array of {"name", "packet", "hex", "expect"}: the packet name, the
// body after the packet id in hex, and the decoded values in the compact text form
// that describe() below writes. The test writes the same form from its own decoded
// records.
//
// Tag slot displays are left out: the library writes them as a bare tag name, where
// this client reads an id set (a count, then a tag name or ids).
'use strict'

const path = require('path')

const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { createSerializer } = require(path.join(peers, 'minecraft-protocol', 'src', 'transforms', 'serializer'))

const serializer = createSerializer({ state: 'play', isServer: true, version: '26.1' })

// ---- values, in the library's shapes ----

const item = id => ({ type: 'item', data: id })
const empty = { type: 'empty' }
const fuel = { type: 'any_fuel' }
const composite = (...members) => ({ type: 'composite', data: members })
const stack = (itemId, itemCount, components = []) => ({
  type: 'item_stack',
  data: {
    itemId,
    itemCount,
    addedComponentCount: components.length,
    removedComponentCount: 0,
    components,
    removeComponents: []
  }
})
const table = { type: 'item', data: 311 }

const trimDescription = {
  type: 'compound',
  name: '',
  value: { translate: { type: 'string', value: 'trim_pattern.minecraft.coast' } }
}

const displays = [
  {
    type: 'crafting_shapeless',
    data: { ingredients: [item(5), composite(item(6), item(7)), empty], result: item(40), craftingStation: table }
  },
  {
    type: 'crafting_shaped',
    data: {
      width: 2,
      height: 3,
      ingredients: [item(1), empty, item(1), item(2), { type: 'with_any_potion', data: { base: item(3) } }, fuel],
      result: stack(800, 4),
      craftingStation: table
    }
  },
  {
    type: 'crafting_shaped',
    data: { width: -3, height: 2, ingredients: [], result: item(1), craftingStation: empty }
  },
  {
    type: 'furnace',
    data: {
      ingredient: { type: 'only_with_component', data: { source: item(9), component: 'damage' } },
      fuel,
      result: stack(12, 1, [{ type: 'damage', data: 5 }, { type: 'max_damage', data: 250 }, { type: 'unbreakable' }]),
      craftingStation: item(200),
      duration: 200,
      experience: 0.35
    }
  },
  {
    type: 'stonecutter',
    data: {
      ingredient: { type: 'dyed_slot_demo', data: { dye: item(70), target: item(71) } },
      result: { type: 'with_remainder', data: { input: item(72), remainder: item(73) } },
      craftingStation: item(201)
    }
  },
  {
    type: 'smithing',
    data: {
      template: { type: 'smithing_trim', data: { base: item(80), material: item(81), pattern: { patternId: 3 } } },
      base: {
        type: 'smithing_trim',
        data: {
          base: composite(item(82), composite(item(83))),
          material: item(84),
          pattern: { data: { assetId: 'minecraft:coast', description: trimDescription, decal: true } }
        }
      },
      addition: empty,
      result: stack(90, 1),
      craftingStation: item(202)
    }
  }
]

// ---- the compact text form; the test writes the same from its records ----

function slot (d) {
  switch (d.type) {
    case 'empty': return 'E'
    case 'any_fuel': return 'P'
    case 'item': return `I(${d.data})`
    case 'item_stack': {
      let text = `S(${d.data.itemId}x${d.data.itemCount}`
      for (const c of d.data.components) {
        if (c.type === 'damage') text += ` d${c.data}`
        if (c.type === 'max_damage') text += ` m${c.data}`
        if (c.type === 'unbreakable') text += ' u'
      }
      return text + ')'
    }
    case 'composite': return `C[${d.data.map(slot).join(',')}]`
    case 'with_any_potion': return `W(${slot(d.data.base)})`
    case 'only_with_component': return `W(${slot(d.data.source)})`
    case 'with_remainder': return `W(${slot(d.data.input)})`
    case 'dyed_slot_demo': return `W2(${slot(d.data.target)})`
    case 'smithing_trim': return `W1(${slot(d.data.base)})`
  }
  throw new Error('no form for ' + d.type)
}

function recipe (r) {
  const d = r.data
  const list = l => `[${l.map(slot).join(',')}]`
  switch (r.type) {
    case 'crafting_shapeless':
      return `shapeless(${list(d.ingredients)};${slot(d.result)};${slot(d.craftingStation)})`
    case 'crafting_shaped':
      return `shaped(${Math.max(d.width, 0)}x${Math.max(d.height, 0)};${list(d.ingredients)};` +
        `${slot(d.result)};${slot(d.craftingStation)})`
    case 'furnace':
      return `cooking(${slot(d.ingredient)};${slot(d.fuel)};${slot(d.result)};${slot(d.craftingStation)};` +
        `${d.duration};${Math.fround(d.experience)})`
    case 'stonecutter':
      return `stonecutting(${slot(d.ingredient)};${slot(d.result)};${slot(d.craftingStation)})`
    case 'smithing':
      return `smithing(${slot(d.template)};${slot(d.base)};${slot(d.addition)};${slot(d.result)};` +
        `${slot(d.craftingStation)})`
  }
  throw new Error('no form for ' + r.type)
}

function idSet (s) {
  if (s.name != null) return `T(${s.name.startsWith('minecraft:') ? s.name.slice(10) : s.name})`
  return `N[${s.ids.join(',')}]`
}

const categories = ['crafting_building_blocks', 'crafting_redstone', 'crafting_equipment', 'crafting_misc',
  'furnace_food', 'furnace_blocks', 'furnace_misc', 'blast_furnace_blocks', 'blast_furnace_misc',
  'smoker_food', 'stonecutter', 'smithing', 'campfire']

function entry (e) {
  const r = e.recipe
  const group = r.group === 0 ? '-' : String(r.group - 1)
  const needs = r.craftingRequirements === undefined ? '-' : `[${r.craftingRequirements.map(idSet).join(',')}]`
  const flags = (e.flags.notification ? 1 : 0) | (e.flags.highlight ? 2 : 0)
  return `#${r.displayId} ${recipe(r.display)} g=${group} c=${categories.indexOf(r.category)} i=${needs} f=${flags}`
}

// ---- packets ----

function body (name, params) {
  const buffer = serializer.createPacketBuffer({ name, params })
  let offset = 0
  while (buffer[offset] & 0x80) offset++
  return buffer.subarray(offset + 1).toString('hex')
}

const requirements = [
  [{ name: 'minecraft:planks' }, { ids: [5, 6, 7] }],
  [{ name: 'other:logs' }, { name: 'minecraft:' }],
  [{ ids: [] }],
  undefined
]

const cases = []

const entries = displays.map((display, i) => ({
  recipe: {
    displayId: 1000 + i,
    display,
    group: i % 2 === 0 ? 0 : 7 + i,
    category: categories[(i * 5) % categories.length],
    craftingRequirements: requirements[i % requirements.length]
  },
  flags: { notification: i % 2 === 1, highlight: i % 3 === 0 }
}))

for (const replace of [true, false]) {
  const params = { entries, replace }
  cases.push({
    name: `recipe_book_add replace=${replace}`,
    packet: 'recipe_book_add',
    hex: body('recipe_book_add', params),
    expect: entries.map(entry).join(' / ') + ` replace=${replace}`
  })
}
cases.push({
  name: 'recipe_book_add empty',
  packet: 'recipe_book_add',
  hex: body('recipe_book_add', { entries: [], replace: false }),
  expect: ' replace=false'
})

displays.forEach((display, i) => {
  cases.push({
    name: `place_ghost_recipe ${display.type} ${i}`,
    packet: 'place_ghost_recipe',
    hex: body('craft_recipe_response', { windowId: 3 + i, recipeDisplay: display }),
    expect: `${3 + i} ${recipe(display)}`
  })
})

process.stdout.write(JSON.stringify(cases, null, 1) + '\n')
