// The launcher page in a real browser: starts `zarn` with a home of its own (and a
// stand-in app window, so that no visible browser opens), then drives Debian's
// chromium headless through playwright-core on the address in launcher.lock.
// Usage: node launcher_browser.js --zarn PATH [--play]. Exit code 0 when every check held.
// With --play it plays instead: the real game on the display that DISPLAY names, from
// "Spelen" to "Zarn afsluiten", then a crash whose log line is markup.
'use strict'
const path = require('path')
const fs = require('fs')
const { spawnSync } = require('child_process')
const http = require('http')
const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { chromium } = require(path.join(peers, 'playwright-core'))
const { launcherDriver, sleep } = require('./launcher_driver.js')

const zarn = process.argv[process.argv.indexOf('--zarn') + 1]
const { scratch, home, failures, check, startLauncher, startServices, endStandInBrowsers } = launcherDriver(zarn, 'zarn-browser-')

function post (l, route, body) {
  return new Promise((resolve, reject) => {
    const data = JSON.stringify(body)
    const req = http.request({ host: '127.0.0.1', port: l.port, path: route, method: 'POST',
      headers: { 'X-Zarn-Token': l.token, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data) } },
    (res) => { let text = ''; res.on('data', (d) => { text += d }); res.on('end', () => resolve({ status: res.statusCode, body: text })) })
    req.on('error', reject)
    req.end(data)
  })
}

// The game the launcher started: its child working in the client's folder.
function gamePid (l, folder) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (ppid === l.child.pid && fs.realpathSync(`/proc/${entry}/cwd`) === folder) return Number(entry)
    } catch (e) {}
  }
  return null
}

async function poll (what, fn, ms = 60000) {
  const deadline = Date.now() + ms
  for (;;) {
    const value = await fn()
    if (value) return value
    if (Date.now() > deadline) throw new Error('gave up waiting: ' + what)
    await sleep(50)
  }
}

async function playMain () {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] })
  spawnSync('python3', [path.join(__dirname, 'launcher_game_data.py'), path.join(home, 'data')], { stdio: 'inherit' })
  // The game inherits these: it fetches nothing and asks no outside service; and in
  // the sanitizer build its leak check stays off, since llvmpipe's JIT-compiled code
  // keeps allocations no suppression can name, and a report would end the game with
  // a failure.
  const l = await startLauncher({ ZARN_OFFLINE: '1', ZARN_UPDATE_URL: 'https://127.0.0.1:9', ASAN_OPTIONS: 'detect_leaks=0:abort_on_error=1' })
  let game = null
  try {
    check((await post(l, '/api/login', { name: 'Alex' })).status === 200, 'login')
    const made = await post(l, '/api/client/create', { name: 'Avontuur' })
    const client = JSON.parse(made.body).clients.find((c) => c.name === 'Avontuur').id
    const folder = fs.realpathSync(path.join(home, 'clients')) + '/' + client
    const state = async () => JSON.parse((await new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: l.port, path: '/api/state', headers: { 'X-Zarn-Token': l.token } }, (res) => {
        let text = ''; res.on('data', (d) => { text += d }); res.on('end', () => resolve(text))
      }).on('error', reject)
    })))
    const page = await browser.newPage()
    const violations = []
    page.on('pageerror', (e) => violations.push('script error: ' + e.message))
    await page.goto(l.address)
    await page.waitForSelector('#app:not(.hidden)')
    check(await page.textContent('#selected-name') === 'Avontuur', 'selected client')

    // "Spelen": the toast, the card's badge and the status line while the game runs.
    await page.click('#play')
    await page.waitForSelector('.toast >> text=Zarn start...')
    await page.waitForSelector('.card .badge >> text=SPEELT', { timeout: 60000 })
    await page.waitForSelector('.pill >> text=Avontuur draait', { timeout: 60000 })
    game = await poll('the game process', () => gamePid(l, folder))

    // "Zarn afsluiten" ends it: the page offers "Spelen" again, with no failure told.
    await page.click('button:has-text("Zarn afsluiten")')
    await page.waitForSelector('#play:not([disabled])', { timeout: 60000 })
    check(await page.locator('.card .badge >> text=SPEELT').count() === 0, 'SPEELT after the end')
    check((await state()).notices.length === 0, 'a notice after "Zarn afsluiten"')

    // A crash whose log's last line is markup: the game is held still, the line goes
    // to the end of its log, and it is killed from outside.
    await page.click('#play')
    await page.waitForSelector('.card .badge >> text=SPEELT', { timeout: 60000 })
    game = await poll('the second game process', () => gamePid(l, folder))
    process.kill(game, 'SIGSTOP')
    fs.appendFileSync(path.join(folder, 'tovi.log'), '\n<img src=x onerror="window.__pwned=3">\n\n')
    process.kill(game, 'SIGKILL')
    game = null
    const text = 'Zarn is onverwacht gestopt: <img src=x onerror="window.__pwned=3">'
    await page.waitForFunction((t) => [...document.querySelectorAll('.toast')].some((e) => e.textContent === t), text, { timeout: 60000 })
    check(await page.evaluate(() => window.__pwned) === undefined, 'the notice ran script')
    check(await page.locator('#toasts img').count() === 0, 'the notice made an element')
    const notices = (await state()).notices
    check(notices.length === 1 && notices[0].kind === 'error' && notices[0].text === text, 'notices: ' + JSON.stringify(notices))
    await page.waitForSelector('#play:not([disabled])', { timeout: 60000 })
    check(violations.length === 0, 'script errors: ' + violations.join('; '))
  } finally {
    await browser.close()
    l.child.kill('SIGKILL')
    if (game) try { process.kill(game, 'SIGKILL') } catch (e) {}
    await sleep(100)
    endStandInBrowsers()
    fs.rmSync(scratch, { recursive: true, force: true })
  }
  console.log(`browser: ${failures.length} fouten`)
  process.exit(failures.length ? 1 : 0)
}

async function main () {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] })
  let l = await startLauncher()
  let services = null
  try {
    const page = await browser.newPage()
    const violations = []
    page.on('console', (m) => { if (/Content Security Policy|Refused/.test(m.text())) violations.push(m.text()) })
    page.on('pageerror', (e) => violations.push('script error: ' + e.message))
    const logins = []
    page.on('request', (r) => { if (r.url().endsWith('/api/login')) logins.push(r.postData()) })
    await page.goto(l.address)
    await page.waitForSelector('#login:not(.hidden)')

    const ms = page.locator('#ms-button')
    check(await ms.isDisabled(), 'Microsoft button enabled')
    check(await ms.getAttribute('title') === 'Nog niet ingesteld in deze versie (Client ID ontbreekt)', 'Microsoft tooltip')

    await page.fill('#login-name', 'ab')
    await page.click('#login-go')
    await sleep(200)
    check(await page.textContent('#login-error') === '3 tot 16 tekens: letters, cijfers of _', 'short name message')
    check(logins.length === 0, 'a short name was sent')

    await page.fill('#login-name', '  Steve_01 ')
    await page.click('#login-go')
    await page.waitForSelector('#app:not(.hidden)')
    await page.waitForSelector('.toast >> text=Welkom, Steve_01')
    check(await page.textContent('#selected-name') === 'Zarn', 'first client is not Zarn')
    check((await page.textContent('#main')).includes('Servers kies je in het spel, onder Multiplayer.'), 'servers note')

    await page.click('#new-client-card')
    await page.fill('#create-name', 'Survival')
    await page.click('#create-go')
    await page.waitForSelector('.toast >> text=Survival is klaar')

    // Servers come in through the API only; the page lists none.
    check((await post(l, '/api/server/add', { address: 'mc.example:25570', name: 'ServerNaamX' })).status === 200, 'server add')
    // Names that are markup must show as text and run nothing.
    const evil = ['<img src=x onerror="window.__pwned=1">', '<script>window.__pwned=2</script>']
    for (const name of evil) check((await post(l, '/api/client/create', { name })).status === 200, 'evil client')
    await page.click('#rail [data-view="clients"]')
    await page.waitForSelector('.client-name >> text=<script>window.__pwned=2</script>')
    const main = await page.textContent('#main')
    for (const name of evil) check(main.includes(name), 'markup name not shown as text: ' + name)
    check(!main.includes('ServerNaamX'), 'the page shows a server list')
    check(await page.evaluate(() => window.__pwned) === undefined, 'a fixture name ran script')
    check(await page.locator('#main img').count() === 0, 'a fixture name made an element')

    // "Launcher sluiten": the launcher ends; a new start keeps everything.
    await page.click('#account-button')
    await page.click('#account-menu >> text=Launcher sluiten')
    check(await Promise.race([l.exited, sleep(5000).then(() => 'hangt')]) === 0, 'quit exit code')
    l = await startLauncher()
    await page.goto(l.address)
    await page.waitForSelector('#app:not(.hidden)')
    // The last client made is the selected one, shown as text on the home view.
    check(await page.textContent('#selected-name') === evil[1], 'selected client after restart')
    const state = await page.evaluate(async (token) => (await fetch('/api/state', { headers: { 'X-Zarn-Token': token } })).json(), l.token)
    check(state.account && state.account.name === 'Steve_01', 'account after restart')
    check(state.clients.map((c) => c.name).join('|') === ['Zarn', 'Survival', ...evil].join('|'), 'clients after restart')
    check(state.servers.length === 1 && state.servers[0].address === 'mc.example:25570', 'servers after restart')

    // With a Client ID the Microsoft sign-in shows the code to type in, and its page
    // button, until it is cancelled.
    // The launcher ends without an answer to this request.
    await post(l, '/api/quit', {}).catch(() => {})
    check(await Promise.race([l.exited, sleep(5000).then(() => 'hangt')]) === 0, 'quit before the sign-in')
    services = await startServices()
    await post(services, '/control', { token: [{ status: 400, json: { error: 'authorization_pending' } }] })
    const base = `http://127.0.0.1:${services.port}`
    l = await startLauncher({ ZARN_MS_CLIENT_ID: 'test-client', ZARN_MS_URL: base, ZARN_XBOX_URL: base, ZARN_XSTS_URL: base, ZARN_MINECRAFT_URL: base, NO_PROXY: '127.0.0.1' })
    check((await post(l, '/api/account/deselect', {})).status === 200, 'deselect')
    await page.goto(l.address)
    await page.waitForSelector('#login:not(.hidden)')
    check(!(await page.locator('#ms-button').isDisabled()), 'Microsoft button disabled with a Client ID')
    await page.click('#ms-button')
    await page.waitForSelector('#ms-modal .code >> text=ABCD-EFGH', { timeout: 60000 })
    check(await page.locator('#ms-modal button >> text=Pagina openen').count() === 1, 'no "Pagina openen" button')
    check((await page.textContent('#ms-modal')).includes('https://www.microsoft.com/link'), 'address to type the code at')
    await page.click('#ms-modal button >> text=Annuleren')
    await page.waitForSelector('#ms-modal .code', { state: 'detached' })
    check(violations.length === 0, 'policy violations or script errors: ' + violations.join('; '))
  } finally {
    if (services) services.child.kill('SIGKILL')
    await browser.close()
    l.child.kill('SIGKILL')
    await sleep(100)
    endStandInBrowsers()
    fs.rmSync(scratch, { recursive: true, force: true })
  }
  console.log(`browser: ${failures.length} fouten`)
  process.exit(failures.length ? 1 : 0)
}

;(process.argv.includes('--play') ? playMain : main)().catch((e) => { console.log('FOUT: ' + e.stack); process.exit(1) })
