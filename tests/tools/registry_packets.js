#!/usr/bin/env node
// Writes the registry-data packet bodies that the npm minecraft-protocol server sends
// in its configuration phase (game version 26.1), serialized by that library itself,
// so the registry readers can be checked against real registry contents.
//
// Usage: node registry_packets.js <output folder>
// Each registry becomes one file named after the registry with ':' and '/' turned
// into '_', holding the body after the packet id, and a .json file beside it with
// [entry name, data] pairs (data as plain JSON, null without data), converted here
// from the library's typed NBT so the NBT reader's output can be compared with it.
// An index.txt lists "<registry> <file> <entry count>" one a line, in the order the
// server sends them.
'use strict'

const fs = require('fs')
const path = require('path')

const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { createSerializer } = require(path.join(peers, 'minecraft-protocol', 'src', 'transforms', 'serializer'))
const minecraftData = require(path.join(peers, 'minecraft-data'))

const out = process.argv[2]
if (!out) {
  console.error('usage: registry_packets.js <output folder>')
  process.exit(2)
}
fs.mkdirSync(out, { recursive: true })

const version = '26.1'
const data = minecraftData(version)
const codec = data.registryCodec || data.loginPacket.dimensionCodec
const serializer = createSerializer({ state: 'configuration', isServer: true, version })

// Typed NBT to plain JSON: numbers as numbers (a long as the number it stands for),
// lists and arrays as arrays, compounds as objects. In a list of compounds, a
// compound whose only member has the empty name stands for that member's value.
function plain (tag) {
  switch (tag.type) {
    case 'compound': {
      const out = {}
      for (const key of Object.keys(tag.value)) out[key] = plain(tag.value[key])
      return out
    }
    case 'list':
      return tag.value.value.map(v => {
        if (tag.value.type === 'compound') {
          const keys = Object.keys(v)
          if (keys.length === 1 && keys[0] === '') return plain(v[''])
        }
        return plain({ type: tag.value.type, value: v })
      })
    case 'long': return long(tag.value)
    case 'longArray': return tag.value.map(long)
    default: return tag.value
  }
}
function long ([hi, lo]) { return Number(BigInt.asIntN(64, (BigInt(hi) << 32n) | BigInt(lo >>> 0))) }

// The body follows the packet id VarInt; every configuration id is below 128.
const lines = []
for (const key of Object.keys(codec)) {
  const entry = codec[key]
  const packet = serializer.createPacketBuffer({ name: 'registry_data', params: entry })
  if (packet[0] !== 0x07) throw new Error('unexpected packet id ' + packet[0])
  const file = key.replace(/[:/]/g, '_') + '.bin'
  fs.writeFileSync(path.join(out, file), packet.subarray(1))
  const pairs = entry.entries.map(e => [e.key, e.value === undefined ? null : plain(e.value)])
  fs.writeFileSync(path.join(out, file.replace(/\.bin$/, '.json')), JSON.stringify(pairs))
  lines.push(`${key} ${file} ${entry.entries.length}`)
}
fs.writeFileSync(path.join(out, 'index.txt'), lines.join('\n') + '\n')
