// The launcher page in a real browser: starts `zarn` with a home of its own (and a
// stand-in app window, so that no visible browser opens), then drives Debian's
// chromium headless through playwright-core on the address in launcher.lock.
// Usage: node launcher_browser.js --zarn PATH. Exit code 0 when every check held.
'use strict'
const path = require('path')
const fs = require('fs')
const os = require('os')
const { spawn } = require('child_process')
const http = require('http')
const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { chromium } = require(path.join(peers, 'playwright-core'))

const zarn = process.argv[process.argv.indexOf('--zarn') + 1]
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn-browser-'))
const home = path.join(scratch, 'home')
const bin = path.join(scratch, 'bin')
fs.mkdirSync(bin)
fs.writeFileSync(path.join(bin, 'chromium'),
  `#!/bin/sh\nexec python3 ${path.join(__dirname, 'fake_chromium.py')} "$@"\n`, { mode: 0o755 })
const lockPath = path.join(home, 'local', 'launcher.lock')
const failures = []
const check = (ok, what) => { if (!ok) { failures.push(what); console.log('FOUT: ' + what) } return ok }
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

async function startLauncher (extraEnv = {}) {
  try { fs.unlinkSync(lockPath) } catch (e) {}
  const child = spawn(zarn, [], {
    env: { ...process.env, ZARN_HOME: home, PATH: `${bin}:/usr/bin:/bin`, ZARN_FAKE_BROWSER_LOG: path.join(scratch, 'browser.log'), ...extraEnv },
    stdio: 'ignore'
  })
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)))
  // The launcher holds the lock file from its start and writes its port and token
  // into it once it listens.
  const lockText = () => { try { return fs.readFileSync(lockPath, 'utf8') } catch (e) { return '' } }
  for (let i = 0; i < 400 && !lockText().includes(' '); i++) await sleep(25)
  const [port, token] = lockText().split(' ')
  return { child, exited, port: Number(port), token, address: `http://127.0.0.1:${port}/?t=${token}` }
}

// The stand-in Microsoft, Xbox and Minecraft services (tests/tools/ms_services_server.py).
async function startServices () {
  const child = spawn('python3', [path.join(__dirname, 'ms_services_server.py')], { stdio: ['ignore', 'pipe', 'ignore'] })
  const port = await new Promise((resolve) => {
    let text = ''
    child.stdout.on('data', (d) => { text += d; if (text.includes('\n')) resolve(Number(text.split('\n')[0])) })
  })
  return { child, port, token: '' }
}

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
    for (const line of (fs.existsSync(path.join(scratch, 'browser.log')) ? fs.readFileSync(path.join(scratch, 'browser.log'), 'utf8').split('\n') : [])) {
      if (line) try { process.kill(JSON.parse(line).pid, 'SIGKILL') } catch (e) {}
    }
    fs.rmSync(scratch, { recursive: true, force: true })
  }
  console.log(`browser: ${failures.length} fouten`)
  process.exit(failures.length ? 1 : 0)
}

main().catch((e) => { console.log('FOUT: ' + e.stack); process.exit(1) })
