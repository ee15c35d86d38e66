#!/usr/bin/env node
// Chunk column bodies as the npm prismarine-chunk package writes them (its newest
// format, game 26.1), with the block state, biome and light it holds at every
// position, so the chunk decoder can be checked against an encoder that is not ours.
//
// Usage: node chunk_npm.js
// Prints one JSON array of cases {"what", "min_y", "height", "sections", "states",
// "biomes", "sky", "block", "light_mask", "sky_arrays", "block_arrays"}:
// - "sections": hex of the section data (prismarine-chunk's dump());
// - "states": hex, four digits per block in the order y, z, x from min_y up;
// - "biomes": hex, two digits per 4x4x4 cell in the order section, y, z, x;
// - "sky", "block": hex, one digit per block in the same order as "states";
// - "light_mask": the section indexes (0 = below the column) that carry arrays;
// - "sky_arrays", "block_arrays": hex of each array as prismarine-chunk writes it.
'use strict'

const path = require('path')

const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const registry = require(path.join(peers, 'prismarine-registry'))('26.1')
const Chunk = require(path.join(peers, 'prismarine-chunk'))(registry)
const { Vec3 } = require(path.join(peers, 'vec3'))
const { SmartBuffer } = require(path.join(peers, 'smart-buffer'))

// A small deterministic generator, so every run writes the same chunks.
let seed = 12345
function random (n) {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return seed % n
}

function hex (value, digits) { return value.toString(16).padStart(digits, '0') }

function build (what, minY, worldHeight, fill) {
  const chunk = new Chunk({ minY, worldHeight })
  fill(chunk)
  const sectionCount = worldHeight >> 4
  let states = ''
  let sky = ''
  let block = ''
  for (let y = minY; y < minY + worldHeight; y++) {
    for (let z = 0; z < 16; z++) {
      for (let x = 0; x < 16; x++) {
        const pos = new Vec3(x, y, z)
        states += hex(chunk.getBlockStateId(pos), 4)
        sky += hex(chunk.getSkyLight(pos), 1)
        block += hex(chunk.getBlockLight(pos), 1)
      }
    }
  }
  let biomes = ''
  for (let s = 0; s < sectionCount; s++) {
    for (let cy = 0; cy < 4; cy++) {
      for (let cz = 0; cz < 4; cz++) {
        for (let cx = 0; cx < 4; cx++) {
          biomes += hex(chunk.getBiome(new Vec3(cx * 4, minY + s * 16 + cy * 4, cz * 4)), 2)
        }
      }
    }
  }
  const lightMask = []
  const skyArrays = []
  const blockArrays = []
  for (let i = 0; i < sectionCount + 2; i++) {
    const skySection = chunk.skyLightSections[i]
    const blockSection = chunk.blockLightSections[i]
    if (!skySection || !blockSection) continue
    lightMask.push(i)
    for (const [section, out] of [[skySection, skyArrays], [blockSection, blockArrays]]) {
      const buffer = new SmartBuffer()
      section.writeBuffer(buffer)
      out.push(buffer.toBuffer().toString('hex'))
    }
  }
  return {
    what,
    min_y: minY,
    height: worldHeight,
    sections: chunk.dump().toString('hex'),
    states,
    biomes,
    sky,
    block,
    light_mask: lightMask,
    sky_arrays: skyArrays,
    block_arrays: blockArrays
  }
}

// Every section a different mix: air, one state, a few (4-bit palette), up to 256
// (8-bit palette) and more than 256 (direct states), with light in the lower half.
function mixed (minY, worldHeight) {
  return chunk => {
    const sections = worldHeight >> 4
    for (let s = 0; s < sections; s++) {
      const kind = s % 5
      const distinct = [0, 1, 6, 200, 900][kind]
      for (let y = 0; y < 16; y++) {
        for (let z = 0; z < 16; z++) {
          for (let x = 0; x < 16; x++) {
            if (distinct === 0) continue
            const state = distinct === 1 ? 1 : 1 + random(distinct) * 7
            const pos = new Vec3(x, minY + s * 16 + y, z)
            chunk.setBlockStateId(pos, state)
            if (s < sections / 2) {
              chunk.setSkyLight(pos, (x + y + s) & 15)
              chunk.setBlockLight(pos, (z * 3 + y) & 15)
            }
          }
        }
      }
      for (let c = 0; c < 64; c++) {
        const biome = kind < 2 ? s : random(kind === 4 ? 40 : 3)
        chunk.setBiome(new Vec3((c & 3) * 4, minY + s * 16 + (c >> 4) * 4, ((c >> 2) & 3) * 4), biome)
      }
    }
  }
}

const cases = [
  build('overworld', -64, 384, mixed(-64, 384)),
  build('nether height', 0, 256, mixed(0, 256)),
  build('one section', 0, 16, mixed(0, 16)),
  build('empty overworld', -64, 384, () => {})
]
process.stdout.write(JSON.stringify(cases))
