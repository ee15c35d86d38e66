#!/usr/bin/env node
// Scoreboard and boss-bar packet bodies encoded by the npm minecraft-protocol library
// (minecraft-data's 26.1 definitions, compiled by the library's own compiler), with
// the values each body must decode to, for the scoreboard tests.
//
// Usage: node scoreboard_packets.js
// Prints one JSON array of {packet, what, hex, expect}: hex is the body after the
// packet id; expect holds the fields as the decoder gives them (texts flattened to
// section-sign strings, number formats as {kind, text|style}).
//
// The team packet's create and update parameters changed order after 26.1: 26.2 and
// 26.3 send display name, prefix, suffix, the two rules, an optional colour and the
// flags byte. Those two modes are therefore encoded with minecraft-data's 26.2 layout
// of the packet, given below, while every other packet and team mode uses 26.1's.
'use strict'

const path = require('path')

const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { Serializer } = require(path.join(peers, 'protodef'))
const { ProtoDefCompiler } = require(path.join(peers, 'protodef')).Compiler
const nbt = require(path.join(peers, 'prismarine-nbt'))
const minecraftData = require(path.join(peers, 'minecraft-data'))
const compilerTypes = require(path.join(peers, 'minecraft-protocol', 'src', 'datatypes', 'compiler-minecraft'))

const TEAMS_26_2 = ['container', [
  { name: 'team', type: 'string' },
  { name: 'mode', type: ['mapper', { type: 'i8', mappings: { 0: 'add', 1: 'remove', 2: 'change', 3: 'join', 4: 'leave' } }] },
  {
    anon: true,
    type: ['switch', {
      compareTo: 'mode',
      fields: Object.fromEntries(['add', 'change'].map(mode => [mode, ['container', [
        { name: 'displayName', type: 'anonymousNbt' },
        { name: 'prefix', type: 'anonymousNbt' },
        { name: 'suffix', type: 'anonymousNbt' },
        { name: 'nameTagVisibility', type: ['mapper', { type: 'varint', mappings: { 0: 'always', 1: 'never', 2: 'hide_for_other_teams', 3: 'hide_for_own_team' } }] },
        { name: 'collisionRule', type: ['mapper', { type: 'varint', mappings: { 0: 'always', 1: 'never', 2: 'push_other_teams', 3: 'push_own_team' } }] },
        { name: 'color', type: ['option', 'varint'] },
        { name: 'flags', type: ['bitflags', { type: 'u8', flags: ['friendly_fire', 'see_friendly_invisible'] }] }
      ]]])),
      default: 'void'
    }]
  },
  {
    name: 'players',
    type: ['switch', {
      compareTo: 'mode',
      fields: Object.fromEntries(['add', 'join', 'leave'].map(mode => [mode, ['array', { countType: 'varint', type: 'string' }]])),
      default: 'void'
    }]
  }
]]

function compile (protocol) {
  const compiler = new ProtoDefCompiler()
  compiler.addTypes(compilerTypes)
  compiler.addProtocol(protocol, ['play', 'toClient'])
  nbt.addTypesToCompiler('big', compiler)
  return compiler.compileProtoDefSync()
}

const stock = minecraftData('26.1').protocol
const current = JSON.parse(JSON.stringify(stock))
current.play.toClient.types.packet_teams = TEAMS_26_2
const protoStock = compile(stock)
const protoCurrent = compile(current)
// The full-packet serializer is exercised once, so a change in how the library frames
// these packets would show; the bodies themselves come from createPacketBuffer.
const serializer = new Serializer(protoStock, 'packet')

const text = value => ({ type: 'string', value })
const styled = (value, color) => ({ type: 'compound', name: '', value: { text: text(value), color: text(color) } })

const cases = []
function add (packet, what, params, expect, proto = protoStock) {
  const body = proto.createPacketBuffer('packet_' + packet, params)
  cases.push({ packet, what, hex: body.toString('hex'), expect })
}

add('scoreboard_objective', 'create, styled format', {
  name: 'kills', action: 0, displayText: styled('Doden', 'gold'), type: 0, number_format: 1,
  styling: { type: 'compound', name: '', value: { color: text('red'), bold: { type: 'byte', value: 1 } } }
}, { kind: 'Objective', name: 'kills', mode: 0, display: '§r§6Doden', format: { kind: 'Styled', style: { color: 'red', bold: 1 } } })
add('scoreboard_objective', 'update, fixed format', {
  name: 'deaths', action: 2, displayText: text('Doden'), type: 1, number_format: 2, styling: styled('vast', 'aqua')
}, { kind: 'Objective', name: 'deaths', mode: 2, display: 'Doden', format: { kind: 'Fixed', text: '§r§bvast' } })
add('scoreboard_objective', 'create, blank format', {
  name: 'k', action: 0, displayText: text('D'), type: 0, number_format: 0
}, { kind: 'Objective', name: 'k', mode: 0, display: 'D', format: { kind: 'Blank' } })
add('scoreboard_objective', 'update without format', {
  name: 'k', action: 2, displayText: text('D'), type: 0, number_format: undefined
}, { kind: 'Objective', name: 'k', mode: 2, display: 'D', format: null })
add('scoreboard_objective', 'remove', { name: 'k', action: 1 },
  { kind: 'Objective', name: 'k', mode: 1, display: '', format: null })

add('scoreboard_display_objective', 'sidebar', { position: 1, name: 'kills' }, { kind: 'Display', slot: 1, name: 'kills' })
add('scoreboard_display_objective', 'team slot cleared', { position: 18, name: '' }, { kind: 'Display', slot: 18, name: '' })

add('scoreboard_score', 'with display and fixed format', {
  itemName: 'Steve', scoreName: 'kills', value: 42, display_name: styled('Bob', 'aqua'), number_format: 2, styling: text('veel')
}, { kind: 'Score', owner: 'Steve', objective: 'kills', value: 42, display: '§r§bBob', format: { kind: 'Fixed', text: 'veel' } })
add('scoreboard_score', 'plain, negative', {
  itemName: 'Alex', scoreName: 'kills', value: -123456, display_name: undefined, number_format: undefined
}, { kind: 'Score', owner: 'Alex', objective: 'kills', value: -123456, display: null, format: null })
add('scoreboard_score', 'styled format', {
  itemName: '#fake', scoreName: 'o', value: 2147483647, display_name: undefined, number_format: 1,
  styling: { type: 'compound', name: '', value: { color: text('yellow'), italic: { type: 'byte', value: 0 } } }
}, { kind: 'Score', owner: '#fake', objective: 'o', value: 2147483647, display: null, format: { kind: 'Styled', style: { color: 'yellow', italic: 0 } } })

add('reset_score', 'one objective', { entity_name: 'Steve', objective_name: 'kills' }, { kind: 'Reset', owner: 'Steve', objective: 'kills' })
add('reset_score', 'every objective', { entity_name: 'Steve', objective_name: undefined }, { kind: 'Reset', owner: 'Steve', objective: null })

const teamParams = (prefix, suffix, color) => ({
  displayName: text('Team'), prefix, suffix, nameTagVisibility: 'hide_for_other_teams', collisionRule: 'push_own_team', color, flags: { friendly_fire: true, see_friendly_invisible: true }
})
add('teams', 'create', Object.assign({ team: 'rood', mode: 'add', players: ['Steve', 'Alex', 'Ünïcode'] }, teamParams(styled('[R] ', 'red'), text(' !'), 12)),
  { kind: 'Team', name: 'rood', mode: 0, params: { prefix: '§r§c[R] ', suffix: ' !', color: 12 }, players: ['Steve', 'Alex', 'Ünïcode'] }, protoCurrent)
add('teams', 'update without colour', Object.assign({ team: 'blauw', mode: 'change' }, teamParams(text('a'), text('b'), undefined)),
  { kind: 'Team', name: 'blauw', mode: 2, params: { prefix: 'a', suffix: 'b', color: null }, players: [] }, protoCurrent)
add('teams', 'remove', { team: 'rood', mode: 'remove' }, { kind: 'Team', name: 'rood', mode: 1, params: null, players: [] })
add('teams', 'join', { team: 'rood', mode: 'join', players: ['Steve'] }, { kind: 'Team', name: 'rood', mode: 3, params: null, players: ['Steve'] })
add('teams', 'leave', { team: 'rood', mode: 'leave', players: ['Steve', 'Alex'] }, { kind: 'Team', name: 'rood', mode: 4, params: null, players: ['Steve', 'Alex'] })

const uuid = '0123e456-89ab-cdef-0fed-cba987654321'
const uuidHex = '123e45689abcdef0fedcba987654321'
add('boss_bar', 'add', { entityUUID: uuid, action: 0, title: styled('Draak', 'light_purple'), health: 1.5, color: 0, dividers: 2, flags: 3 },
  { kind: 'Add', uuid: uuidHex, name: '§r§dDraak', progress: 1.5, color: 0, overlay: 2, flags: 3 })
add('boss_bar', 'remove', { entityUUID: uuid, action: 1 }, { kind: 'Remove', uuid: uuidHex })
add('boss_bar', 'progress', { entityUUID: uuid, action: 2, health: 0.3 }, { kind: 'Progress', uuid: uuidHex, progress: Math.fround(0.3) })
add('boss_bar', 'name', { entityUUID: uuid, action: 3, title: text('Wither') }, { kind: 'Name', uuid: uuidHex, name: 'Wither' })
add('boss_bar', 'style', { entityUUID: uuid, action: 4, color: 6, dividers: 4 }, { kind: 'Style', uuid: uuidHex, color: 6, overlay: 4 })
add('boss_bar', 'flags', { entityUUID: '00000000-0000-0000-0000-000000000001', action: 5, flags: 7 }, { kind: 'Flags', uuid: '1', flags: 7 })

// The framed form must be the packet id followed by exactly the body above.
const framed = serializer.createPacketBuffer({ name: 'reset_score', params: { entity_name: 'Steve', objective_name: 'kills' } })
const body = cases.find(c => c.packet === 'reset_score').hex
if (!framed.toString('hex').endsWith(body) || framed.length !== body.length / 2 + 1) {
  console.error('framed reset_score is not id + body: ' + framed.toString('hex'))
  process.exit(1)
}

process.stdout.write(JSON.stringify(cases) + '\n')
