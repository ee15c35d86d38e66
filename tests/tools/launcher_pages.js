// Every view and state of the launcher page in a real browser, read as a player reads
// it: no "[object ", "undefined" or "NaN" on screen, none of curl's own English lines,
// and no text running out of its panel. Starts `zarn` with a home of its own and a
// stand-in app window, first with the Zarn service unreachable (a curl stand-in that
// cannot resolve it nor any download), then reachable (tests/tools/ms_services_server.py);
// the states the launcher only reaches with the internet (a task under way, an update,
// a sign-in code) are laid over the real state where the page fetches it.
// Usage: node launcher_pages.js --zarn PATH. Exit code 0 when every check held.
'use strict'
const path = require('path')
const fs = require('fs')
const http = require('http')
const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { chromium } = require(path.join(peers, 'playwright-core'))
const { launcherDriver, sleep } = require('./launcher_driver.js')

const zarn = process.argv[process.argv.indexOf('--zarn') + 1]
const { scratch, bin, failures, check, startLauncher: start, startServices, endStandInBrowsers } = launcherDriver(zarn, 'zarn-pages-')
// curl that cannot resolve the unreachable service nor any download's host, and is
// the real curl for everything else (the stand-in services on this machine).
fs.writeFileSync(path.join(bin, 'curl'), `#!/bin/sh
for a; do
  case "$a" in
    -o) echo "curl: (6) Could not resolve host: piston-meta.mojang.com" >&2; exit 6;;
    *unreachable.invalid*) echo "curl: (6) Could not resolve host: unreachable.invalid" >&2; printf '\\n000'; exit 6;;
  esac
done
exec /usr/bin/curl "$@"
`, { mode: 0o755 })
const LONG_ADDRESS = 'https://piston-meta.mojang.com/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json'

// The launcher, its own requests to this machine's stand-ins not sent to a proxy.
const startLauncher = (extraEnv) => start({ NO_PROXY: '127.0.0.1', ...extraEnv })

async function stopLauncher (l) {
  l.child.kill('SIGKILL')
  await l.exited
}

function request (port, route, body, token) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? '' : JSON.stringify(body)
    const req = http.request({ host: '127.0.0.1', port, path: route, method: body === undefined ? 'GET' : 'POST',
      headers: { 'X-Zarn-Token': token || '', 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data) } },
    (res) => { let text = ''; res.on('data', (d) => { text += d }); res.on('end', () => resolve({ status: res.statusCode, body: text })) })
    req.on('error', reject)
    req.end(data)
  })
}

// What the player sees, checked as text and as boxes.
async function looksRight (page, where) {
  const text = await page.evaluate(() => document.body.innerText)
  for (const bad of ['[object ', 'undefined', 'NaN', 'curl: (']) check(!text.includes(bad), `${where}: "${bad}" on screen: ${JSON.stringify(text.slice(0, 600))}`)
  const overflowing = await page.evaluate(() => [...document.querySelectorAll('.task, .task *, .toast, .panel, .dialog')]
    .filter((e) => e.offsetParent !== null && e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== 'auto')
    .map((e) => e.className || e.tagName))
  check(overflowing.length === 0, `${where}: text runs out of ${overflowing.join(', ')}`)
}

// Each view of the signed-in page.
async function everyView (page, where) {
  for (const view of ['home', 'clients', 'settings', 'wardrobe']) {
    await page.evaluate((v) => go(v), view) // eslint-disable-line no-undef
    if (view === 'wardrobe') await page.waitForFunction(() => !document.querySelector('#main').innerText.includes('Verbinden met de Zarn-dienst'))
    await looksRight(page, `${where}, ${view}`)
  }
}

async function unreachable (browser) {
  const l = await startLauncher({ ZARN_UPDATE_URL: 'https://unreachable.invalid' })
  try {
    const page = await browser.newPage()
    const errors = []
    page.on('pageerror', (e) => errors.push(e.message))
    await page.goto(l.address)
    await page.waitForSelector('#login:not(.hidden)')
    await looksRight(page, 'sign-in')

    // The very first sign-in is greeted as a newcomer; the next visit as one coming back.
    await page.fill('#login-name', 'Steve_01')
    await page.click('#login-go')
    await page.waitForSelector('#app:not(.hidden)')
    check(await page.textContent('#main h1') === 'Welkom, Steve_01', 'first sign-in greeting: ' + await page.textContent('#main h1'))

    // The hardware rows once the launcher has looked.
    await page.evaluate(() => go('settings')) // eslint-disable-line no-undef
    await page.waitForSelector('#main >> text=Kernen', { timeout: 30000 })
    await everyView(page, 'service unreachable')
    const wardrobe = await page.evaluate(() => { go('wardrobe'); return document.querySelector('#main').innerText }) // eslint-disable-line no-undef
    check(wardrobe.includes('Kast') && wardrobe.includes('De Zarn-dienst is niet bereikbaar: geen verbinding met unreachable.invalid: de servernaam is niet gevonden (curl-foutcode 6)'),
      'wardrobe without the service: ' + JSON.stringify(wardrobe))

    await page.evaluate(() => openCreate()) // eslint-disable-line no-undef
    await page.waitForSelector('#create-dialog')
    await looksRight(page, 'create dialog')
    await page.keyboard.press('Escape')
    await page.evaluate(() => openDrawer(S.clients[0].id)) // eslint-disable-line no-undef
    await page.waitForSelector('#drawer')
    await looksRight(page, 'client drawer')
    await page.keyboard.press('Escape')
    await page.click('#account-button')
    await page.waitForSelector('#account-menu')
    await looksRight(page, 'account menu')
    await page.keyboard.press('Escape')

    // Fetching the game data with no way out: the failed task and its log.
    // Started as the page's button does: the page sees the task begin, however soon it fails.
    check(await page.evaluate(() => act('/api/setup', {})), 'setup start') // eslint-disable-line no-undef
    await page.waitForSelector('.task >> text=Mislukt', { timeout: 60000 })
    await page.click('.task button >> text=Logboek tonen')
    await looksRight(page, 'failed setup with its log')

    await page.reload()
    await page.waitForSelector('#app:not(.hidden)')
    check(await page.textContent('#main h1') === 'Welkom terug, Steve_01', 'greeting on a later visit: ' + await page.textContent('#main h1'))
    check(errors.length === 0, 'script errors: ' + errors.join('; '))
    await page.close()
  } finally {
    await stopLauncher(l)
  }
}

async function reachable (browser) {
  const services = await startServices()
  const base = `http://127.0.0.1:${services.port}`
  const cape = (id, name) => ({ id, type: 'cape', name, description: 'Een cape om te dragen', texture: '/img/' + id + '.png' })
  await request(services.port, '/control', {
    vendor_catalog: [{ status: 200, json: { items: [cape('c1', 'Rood'), cape('c2', 'Blauw'), cape('c3', 'Groen')] } }],
    vendor_me: [{ status: 200, json: { name: 'Steve_01', verified: false, owned: ['c1', 'c2'], equipped: { cape: 'c1' } } }]
  })
  const l = await startLauncher({ ZARN_UPDATE_URL: base })
  try {
    const page = await browser.newPage()
    const errors = []
    page.on('pageerror', (e) => errors.push(e.message))
    await page.goto(l.address)
    await page.waitForSelector('#app:not(.hidden)')
    await page.evaluate(() => go('wardrobe')) // eslint-disable-line no-undef
    await page.waitForSelector('#main >> text=Inloggen bij Zarn')
    await looksRight(page, 'wardrobe, not signed in at Zarn')
    await page.click('#main button >> text=Inloggen bij Zarn')
    await page.waitForSelector('#main >> text=Uitdoen')
    await looksRight(page, 'wardrobe, signed in at Zarn')
    check((await page.locator('#main .card').count()) === 3, 'three capes')

    // States laid over the real one where the page fetches it.
    let change = (s) => s
    await page.route('**/api/state', async (route) => {
      const reply = await route.fetch()
      route.fulfill({ response: reply, json: change(await reply.json()) })
    })
    const show = async (where, fn, views = true) => {
      change = fn
      await page.evaluate(async () => { taskHidden = false; lastKey = null; apply(await api('/api/state')) }) // eslint-disable-line no-undef
      if (views) await everyView(page, where)
      else await looksRight(page, where)
    }
    const task = (t) => (s) => ({ ...s, task: { kind: 'setup', title: 'Spelgegevens ophalen', lines: [], progress: 0, done: false, ok: false, ...t } })
    await show('task starting', task({}))
    await show('task under way', task({ lines: ['[2/4] Java zoeken ...', '45.0%'], progress: 0.45 }))
    await show('task done', task({ lines: ['Klaar.'], progress: 1, done: true, ok: true }))
    const failed = task({ lines: ['[2/4] Java zoeken ...', 'Java 25 of nieuwer is nodig en staat niet op deze computer; ophalen bij Mojang lukte niet: downloaden van ' + LONG_ADDRESS + ' is mislukt'], progress: 0.3, done: true, ok: false })
    await show('task failed', failed)
    await page.click('.task button >> text=Logboek tonen')
    await looksRight(page, 'task failed, log shown')
    await show('update task', (s) => ({ ...task({ kind: 'update', lines: ['Bouwen ' + LONG_ADDRESS], progress: 0.6 })(s), title: 'Zarn bijwerken' }))
    await show('update available', (s) => ({ ...s, update: { ...s.update, available: '9.9.9', server: true, source: LONG_ADDRESS } }))
    await show('update from a source folder without its builder', (s) => ({ ...s, update: { ...s.update, server: false, source: '/home/speler/zarn', builder: false, installed: true } }))
    await show('game running', (s) => ({ ...s, game: { client: s.clients[0].id, seconds: 75 } }))
    await show('no client', (s) => ({ ...s, clients: [], selected_client: '' }))
    await show('hardware not known yet', (s) => ({ ...s, hardware: null }))
    await show('hybrid graphics', (s) => ({ ...s, hardware: { ...s.hardware, hybrid: true } }))
    await show('game data missing', (s) => ({ ...s, data: { ready: false, reason: 'geen client-jar gevonden' } }))
    for (const ms of [{ state: 'starting' }, { state: 'waiting', code: 'ABCD-EFGH', uri: 'https://www.microsoft.com/link' },
      { state: 'checking' }, { state: 'error', message: 'geen verbinding met login.live.com: de servernaam is niet gevonden (curl-foutcode 6)' }]) {
      await show('Microsoft sign-in ' + ms.state, (s) => ({ ...s, ms: { code: '', uri: '', message: '', ...ms } }), false)
    }
    await show('signed out with known accounts', (s) => ({ ...s, account: null, ms: null }), false)
    await page.unroute('**/api/state')
    check(errors.length === 0, 'script errors: ' + errors.join('; '))
  } finally {
    await stopLauncher(l)
    services.child.kill('SIGKILL')
  }
}

async function main () {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] })
  try {
    await unreachable(browser)
    await reachable(browser)
  } finally {
    await browser.close()
    await sleep(100)
    endStandInBrowsers()
    fs.rmSync(scratch, { recursive: true, force: true })
  }
  console.log(`pages: ${failures.length} fouten`)
  process.exit(failures.length ? 1 : 0)
}

main().catch((e) => { console.log('FOUT: ' + e.stack); process.exit(1) })
