// The install and uninstall pages in a real browser: starts `zarn --setup` and the
// installed `zarn --uninstall` on a scratch HOME without a browser of their own (they
// print their address), then drives Debian's chromium headless through
// playwright-core on that address.
// Usage: node installer_browser.js --zarn PATH. Exit code 0 when every check held.
'use strict'
const path = require('path')
const fs = require('fs')
const os = require('os')
const { spawn } = require('child_process')
const peers = path.join(__dirname, '..', 'peers', 'node_modules')
const { chromium } = require(path.join(peers, 'playwright-core'))

const zarn = process.argv[process.argv.indexOf('--zarn') + 1]
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn-installer-browser-'))
const home = path.join(scratch, 'home')
const bin = path.join(scratch, 'bin')
fs.mkdirSync(bin)
const zarnHome = path.join(home, '.local', 'share', 'zarn-client')
const installDir = path.join(zarnHome, 'Programs', 'Zarn Client')
const failures = []
const check = (ok, what) => { if (!ok) { failures.push(what); console.log('FOUT: ' + what) } return ok }
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
const children = []

function write (file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true })
  fs.writeFileSync(file, text)
}

// One run of the program; resolves once it has printed its address.
function startRole (program, args, extraEnv) {
  const child = spawn(program, args, { env: { HOME: home, PATH: bin, ...extraEnv }, stdio: ['ignore', 'pipe', 'ignore'] })
  children.push(child)
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)))
  return new Promise((resolve, reject) => {
    let text = ''
    child.stdout.on('data', (d) => {
      text += d
      const m = text.match(/http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]{32}/)
      if (m) resolve({ child, exited, address: m[0] })
    })
    child.on('exit', () => reject(new Error('ended before its address: ' + text)))
  })
}

async function ends (role) {
  return await Promise.race([role.exited, sleep(5000).then(() => 'hangt')]) === 0
}

// What the player sees holds no "[object ", "undefined" or "NaN".
async function readable (page, where) {
  const text = await page.evaluate(() => document.body.innerText)
  for (const bad of ['[object ', 'undefined', 'NaN']) check(!text.includes(bad), `${where}: "${bad}" on screen`)
}

function watch (page, violations) {
  page.on('console', (m) => { if (/Content Security Policy|Refused/.test(m.text())) violations.push(m.text()) })
  page.on('pageerror', (e) => violations.push('script error: ' + e.message))
}

async function installPage (browser, violations) {
  // Fresh: intro, button and the badge of the update server.
  let role = await startRole(zarn, ['--setup'], { ZARN_UPDATE_URL: 'https://updates.example.net/' })
  let page = await browser.newPage()
  watch(page, violations)
  await page.goto(role.address)
  await page.waitForFunction(() => document.getElementById('sub').textContent === 'Client 0.40.2')
  check(await page.title() === 'Zarn Client installeren', 'install title')
  check(await page.textContent('#go') === 'Installeren', 'fresh button')
  check(await page.textContent('#intro') === 'Kies waar Zarn komt en waar je hem wilt kunnen starten.', 'fresh intro')
  check(await page.textContent('#badge') === 'updates via https://updates.example.net', 'badge: ' + await page.textContent('#badge'))
  check(await page.inputValue('#dir') === installDir, 'folder field')
  check((await page.textContent('#steps li.current')).includes('Kiezen'), 'step 1 current')
  await readable(page, 'install, fresh')

  // A folder that holds the user's files is refused; "Opnieuw proberen" goes back.
  await page.fill('#dir', '  ' + path.join(home, 'Documents') + '  ')
  await page.click('#go')
  await page.waitForSelector('#errorbox .error')
  check((await page.textContent('#errorbox')).includes('Installeren is mislukt.Kies een lege map of je bestaande Zarn-map'), 'refusal shown')
  check(fs.readdirSync(path.join(home, 'Documents')).join() === 'brief.txt', 'Documents untouched')
  await readable(page, 'install refused')
  await page.click('#retry')
  check(await page.isVisible('#choice') && !(await page.isVisible('#busy')), 'back to the choice view')

  // The taskbar pin cannot be made here: its note keeps the program from starting.
  await page.fill('#dir', '  ' + installDir + ' ')
  await page.click('.toggle[data-key="taskbar"]')
  await page.click('#go')
  await page.waitForSelector('#done:not([hidden])')
  check((await page.textContent('#notes')).includes('Vastmaken aan taakbalk'), 'pin note shown')
  check((await page.locator('#steps li.complete').count()) === 3, 'all steps complete')
  await readable(page, 'install done')
  check(fs.existsSync(path.join(installDir, 'install.json')), 'installed into the trimmed folder')
  await sleep(800)
  check(!fs.existsSync(path.join(zarnHome, 'local', 'launcher.lock')), 'a note kept the program from starting')
  await page.click('#close')
  check(await ends(role), 'Sluiten ends the installer')
  await page.close()

  // Installed already: "Bijwerken", and without an update server no badge.
  role = await startRole(zarn, ['--setup'], {})
  page = await browser.newPage()
  watch(page, violations)
  await page.goto(role.address)
  await page.waitForFunction(() => document.getElementById('go').textContent === 'Bijwerken')
  check(await page.textContent('#intro') === 'Zarn 0.40.2 staat al op je computer; dit werkt hem bij. Je clients en accounts blijven bewaard.', 'update intro')
  check(!(await page.isVisible('#badge')), 'no badge without a server')
  await readable(page, 'install over an installed one')
  await page.click('#cancel')
  check(await ends(role), 'Annuleren ends the installer')
  // The page stays open past its badge's refresh (1.5 s after it loaded): a page whose
  // program has ended raises no errors.
  await sleep(2000)
  await page.close()
}

// The bytes of every file below a folder, as their sizes say (a sparse file counts whole).
function treeBytes (folder) {
  let total = 0
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name)
    if (entry.isDirectory()) total += treeBytes(full)
    else if (entry.isFile()) total += fs.statSync(full).size
  }
  return total
}

// A size of a gigabyte or more as the uninstaller page writes it: one decimal, a comma.
function gigabytesText (bytes) {
  return (bytes / 1073741824).toFixed(1).replace('.', ',') + ' GB'
}

async function uninstallPage (browser, violations) {
  write(path.join(zarnHome, 'launcher.json'), '{}')
  write(path.join(zarnHome, 'clients', 'a', 'options.txt'), 'x')
  write(path.join(zarnHome, 'clients', 'b', 'options.txt'), 'x')
  // 1.5 GiB of game data, without writing it: a sparse file.
  fs.mkdirSync(path.join(zarnHome, 'data'), { recursive: true })
  const big = path.join(zarnHome, 'data', 'groot.bin')
  fs.closeSync(fs.openSync(big, 'w'))
  fs.truncateSync(big, 1610612736)

  const role = await startRole(path.join(installDir, 'zarn'), ['--uninstall'], {})
  const page = await browser.newPage()
  watch(page, violations)
  await page.goto(role.address)
  await page.waitForFunction(() => document.getElementById('fullsize').textContent !== '')
  check(await page.title() === 'Zarn Client verwijderen', 'uninstall title')
  check(await page.textContent('#footer') === 'Geïnstalleerd in ' + installDir, 'footer')
  check(await page.textContent('#keeptext') === 'Spelgegevens ook bewaren (1,5 GB, scheelt downloaden bij opnieuw installeren)', 'keep toggle: ' + await page.textContent('#keeptext'))
  // What is freed holds the installed program too, whose size depends on the build
  // (a sanitizer build's is several times the shipped one's): counted, not assumed.
  const freed = gigabytesText(treeBytes(zarnHome))
  check(await page.textContent('#partialsize') === 'Maakt ' + freed + ' vrij · 0,1 MB blijft staan', 'partial line: ' + await page.textContent('#partialsize'))
  check(await page.textContent('#fullsize') === 'Maakt ' + freed + ' vrij · 2 clients gaan verloren', 'full line: ' + await page.textContent('#fullsize'))
  check(await page.textContent('#go') === 'Verwijderen', 'partial button')
  await readable(page, 'uninstall')
  // keepData moves the data from freed to kept.
  await page.click('#keep')
  check(/^Maakt \d+,\d MB vrij · 1,5 GB blijft staan$/.test(await page.textContent('#partialsize')), 'kept line: ' + await page.textContent('#partialsize'))
  await page.click('#full')
  check(!(await page.isVisible('#keep')) && await page.textContent('#go') === 'Alles verwijderen', 'full mode view')
  check(await page.getAttribute('#go', 'class') === 'danger', 'full button drawn as dangerous')
  await readable(page, 'uninstall everything')
  await page.click('#partial')
  check(await page.isVisible('#keep') && (await page.getAttribute('#keep', 'class')).includes('on'), 'keepData kept its value')
  await page.click('#go')
  await page.waitForSelector('#done:not([hidden])')
  check(await page.textContent('#donetext') === 'Het programma is weg; je instellingen staan klaar voor als je terugkomt.', 'partial done text')
  await readable(page, 'uninstall done')
  check((await page.textContent('#notes')).includes('Je accounts, clients en instellingen staan nog in ' + zarnHome + '. Installeer je Zarn opnieuw, dan is alles er weer.'), 'kept note')
  await page.click('#close')
  check(await ends(role), 'Sluiten ends the uninstaller')
  check(fs.existsSync(big) && fs.existsSync(path.join(zarnHome, 'launcher.json')), 'kept data stays')
  check(!fs.existsSync(installDir), 'the installation is gone')
  check(fs.readdirSync(path.join(home, 'Documents')).join() === 'brief.txt', 'Documents untouched')
  await page.close()
}

async function main () {
  write(path.join(home, 'Documents', 'brief.txt'), 'niet van Zarn')
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] })
  const violations = []
  try {
    await installPage(browser, violations)
    await uninstallPage(browser, violations)
    check(violations.length === 0, 'policy violations or script errors: ' + violations.join('; '))
  } finally {
    await browser.close()
    for (const child of children) { try { child.kill('SIGKILL') } catch (e) {} }
    fs.rmSync(scratch, { recursive: true, force: true })
  }
  console.log(`installer browser: ${failures.length} fouten`)
  process.exit(failures.length ? 1 : 0)
}

main().catch((e) => { console.log('FOUT: ' + e.stack); process.exit(1) })
