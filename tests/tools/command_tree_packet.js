#!/usr/bin/env node
// Writes the command-tree packet of the vanilla command set for protocol 777,
// serialized by the npm minecraft-protocol library itself, so the tree decoder is
// checked against an encoder it shares no code with.
//
// Usage: node command_tree_packet.js <output folder>
// Writes command_tree_vanilla.bin (the body after the packet id) and
// command_tree_vanilla.json, the same tree for the test to compare the decoded tree
// with: {"root": index, "nodes": [...]} with one array per node in packet order:
// [kind (0 root, 1 literal, 2 argument), name, parser, string kind, executable
// (0/1), redirect (index, or -1 for none), [child indices]].
//
// The tree comes from minecraft-data's 26.1 commands.json. The library knows the
// 26.1 parser table (57 ids); its mapper is swapped for the 62 ids of protocol 777
// before the serializer is built. Two things commands.json leaves out are put back
// as the vanilla server sends them: a childless, non-executable node without a
// redirect ("execute run", "return run") redirects to the root, and argument kinds
// whose values the server completes carry the suggestion type
// "minecraft:ask_server". A few commands get the restricted flag (0x20), which the
// client must ignore.
'use strict'

const fs = require('fs')
const path = require('path')

const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { createSerializer } = require(path.join(peers, 'minecraft-protocol', 'src', 'transforms', 'serializer'))
const minecraftData = require(path.join(peers, 'minecraft-data'))

const out = process.argv[2]
if (!out) {
  console.error('usage: command_tree_packet.js <output folder>')
  process.exit(2)
}
fs.mkdirSync(out, { recursive: true })

const PARSERS = [
  'brigadier:bool', 'brigadier:float', 'brigadier:double', 'brigadier:integer', 'brigadier:long',
  'brigadier:string', 'minecraft:entity', 'minecraft:game_profile', 'minecraft:block_pos',
  'minecraft:column_pos', 'minecraft:vec3', 'minecraft:vec2', 'minecraft:block_state',
  'minecraft:block_predicate', 'minecraft:item_stack', 'minecraft:item_predicate',
  'minecraft:team_color', 'minecraft:hex_color', 'minecraft:component', 'minecraft:style',
  'minecraft:message', 'minecraft:nbt_compound_tag', 'minecraft:nbt_tag', 'minecraft:nbt_path',
  'minecraft:objective', 'minecraft:objective_criteria', 'minecraft:operation', 'minecraft:particle',
  'minecraft:angle', 'minecraft:rotation', 'minecraft:scoreboard_slot', 'minecraft:score_holder',
  'minecraft:swizzle', 'minecraft:team', 'minecraft:item_slot', 'minecraft:item_slots',
  'minecraft:resource_location', 'minecraft:function', 'minecraft:entity_anchor',
  'minecraft:int_range', 'minecraft:float_range', 'minecraft:dimension', 'minecraft:gamemode',
  'minecraft:time', 'minecraft:resource_or_tag', 'minecraft:resource_or_tag_key',
  'minecraft:resource', 'minecraft:resource_key', 'minecraft:resource_selector',
  'minecraft:template_mirror', 'minecraft:template_rotation', 'minecraft:heightmap',
  'minecraft:loot_table', 'minecraft:loot_predicate', 'minecraft:loot_modifier',
  'minecraft:context_float_provider', 'minecraft:context_int_provider', 'minecraft:slot_source',
  'minecraft:dialog', 'minecraft:feature', 'minecraft:swing_animation', 'minecraft:uuid'
]
// Names commands.json spells the old way.
const RENAMED = { 'minecraft:color': 'minecraft:team_color', 'minecraft:nbt': 'minecraft:nbt_compound_tag' }
const ASK_SERVER = new Set(['minecraft:resource_location', 'minecraft:function', 'minecraft:loot_table',
  'minecraft:loot_predicate', 'minecraft:loot_modifier'])
const RESTRICTED = new Set(['op', 'deop', 'stop', 'ban', 'kick'])

const data = minecraftData('26.1')

// The parser mapper is the one object in the command node's layout whose mappings
// name "brigadier:bool".
function findMapper (value) {
  if (Array.isArray(value)) {
    for (const v of value) { const m = findMapper(v); if (m) return m }
  } else if (value && typeof value === 'object') {
    if (value.mappings && Object.values(value.mappings).includes('brigadier:bool')) return value
    for (const v of Object.values(value)) { const m = findMapper(v); if (m) return m }
  }
  return null
}
const mapper = findMapper(data.protocol.types.command_node)
if (!mapper) throw new Error('parser mapper not found')
mapper.mappings = Object.fromEntries(PARSERS.map((name, i) => [String(i), name]))

const source = JSON.parse(fs.readFileSync(path.join(peers, 'minecraft-data', 'minecraft-data', 'data', 'pc', '26.1', 'commands.json')))

// Nodes breadth-first from the root, as the server numbers them.
const order = [source.root]
const indexOf = new Map([[source.root, 0]])
for (let i = 0; i < order.length; i++) {
  for (const child of order[i].children) {
    if (!indexOf.has(child)) { indexOf.set(child, order.length); order.push(child) }
  }
}

function resolve (names) {
  let node = source.root
  for (const name of names) {
    node = node.children.find(c => c.name === name)
    if (!node) throw new Error('redirect to unknown node ' + names.join(' '))
  }
  return indexOf.get(node)
}

function properties (parser, modifier) {
  modifier = modifier || {}
  const range = () => ({
    flags: { unused: 0, max_present: modifier.max !== undefined ? 1 : 0, min_present: modifier.min !== undefined ? 1 : 0 },
    min: modifier.min,
    max: modifier.max
  })
  switch (parser) {
    case 'brigadier:float': case 'brigadier:double': case 'brigadier:integer': case 'brigadier:long':
      return range()
    case 'brigadier:string':
      return { word: 'SINGLE_WORD', phrase: 'QUOTABLE_PHRASE', greedy: 'GREEDY_PHRASE' }[modifier.type]
    case 'minecraft:entity':
      return { unused: 0, onlyAllowPlayers: modifier.type === 'players' ? 1 : 0, onlyAllowEntities: modifier.amount === 'single' ? 1 : 0 }
    case 'minecraft:score_holder':
      return { unused: 0, allowMultiple: modifier.amount === 'multiple' ? 1 : 0 }
    case 'minecraft:time':
      return { min: modifier.min }
    case 'minecraft:resource_or_tag': case 'minecraft:resource_or_tag_key': case 'minecraft:resource':
    case 'minecraft:resource_key': case 'minecraft:resource_selector':
      return { registry: modifier.registry }
    default:
      return undefined
  }
}

const STRING_KINDS = { word: 0, phrase: 1, greedy: 2 }
const listing = []
const nodes = order.map((node, i) => {
  const type = { root: 0, literal: 1, argument: 2 }[node.type]
  let redirect = null
  if (node.redirects.length > 0) redirect = resolve(node.redirects)
  else if (node.type !== 'root' && !node.executable && node.children.length === 0) redirect = 0
  const parser = node.parser ? (RENAMED[node.parser.parser] || node.parser.parser) : null
  if (parser !== null && !PARSERS.includes(parser)) throw new Error('unknown parser ' + parser)
  const suggestions = parser !== null && ASK_SERVER.has(parser)
  const restricted = node.type === 'literal' && RESTRICTED.has(node.name) && source.root.children.includes(node)
  const children = node.children.map(c => indexOf.get(c))
  listing.push([
    type,
    node.type === 'root' ? '' : node.name,
    parser || '',
    parser === 'brigadier:string' ? STRING_KINDS[node.parser.modifier.type] : 0,
    node.executable ? 1 : 0,
    redirect === null ? -1 : redirect,
    children
  ])
  let extra
  if (type === 1) extra = { name: node.name }
  if (type === 2) {
    extra = {
      name: node.name,
      parser,
      properties: properties(parser, node.parser.modifier),
      suggestionType: suggestions ? 'minecraft:ask_server' : undefined
    }
  }
  return {
    flags: {
      unused: 0,
      allows_restricted: restricted ? 1 : 0,
      has_custom_suggestions: suggestions ? 1 : 0,
      has_redirect_node: redirect !== null ? 1 : 0,
      has_command: node.executable ? 1 : 0,
      command_node_type: type
    },
    children,
    redirectNode: redirect === null ? undefined : redirect,
    extraNodeData: extra
  }
})

const serializer = createSerializer({ state: 'play', isServer: true, version: '26.1' })
const packet = serializer.createPacketBuffer({ name: 'declare_commands', params: { nodes, rootIndex: 0 } })
// The packet id (0x10) is one byte; the body follows.
if (packet[0] !== 0x10) throw new Error('unexpected packet id ' + packet[0])
fs.writeFileSync(path.join(out, 'command_tree_vanilla.bin'), packet.subarray(1))
fs.writeFileSync(path.join(out, 'command_tree_vanilla.json'), '{"root":0,"nodes":[\n' + listing.map(n => JSON.stringify(n)).join(',\n') + '\n]}\n')
console.log(`${nodes.length} nodes, ${packet.length - 1} bytes`)
