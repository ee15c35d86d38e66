// What the launcher page's browser tests share: a scratch home with a stand-in app
// window on PATH (fake_chromium.py, so that no visible browser opens), `zarn` started
// on that home, the stand-in Microsoft, Xbox, Minecraft and Zarn services
// (ms_services_server.py), and the record of failed checks.
'use strict'
const path = require('path')
const fs = require('fs')
const os = require('os')
const { spawn } = require('child_process')

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

function launcherDriver (zarn, prefix) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), prefix))
  const home = path.join(scratch, 'home')
  const bin = path.join(scratch, 'bin')
  fs.mkdirSync(bin)
  fs.writeFileSync(path.join(bin, 'chromium'),
    `#!/bin/sh\nexec python3 ${path.join(__dirname, 'fake_chromium.py')} "$@"\n`, { mode: 0o755 })
  const lockPath = path.join(home, 'local', 'launcher.lock')
  const browserLog = path.join(scratch, 'browser.log')
  const failures = []
  const check = (ok, what) => { if (!ok) { failures.push(what); console.log('FOUT: ' + what) } return ok }

  async function startLauncher (extraEnv = {}) {
    try { fs.unlinkSync(lockPath) } catch (e) {}
    const child = spawn(zarn, [], {
      env: { ...process.env, ZARN_HOME: home, PATH: `${bin}:/usr/bin:/bin`, ZARN_FAKE_BROWSER_LOG: browserLog, ...extraEnv },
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

  async function startServices () {
    const child = spawn('python3', [path.join(__dirname, 'ms_services_server.py')], { stdio: ['ignore', 'pipe', 'ignore'] })
    const port = await new Promise((resolve) => {
      let text = ''
      child.stdout.on('data', (d) => { text += d; if (text.includes('\n')) resolve(Number(text.split('\n')[0])) })
    })
    return { child, port, token: '' }
  }

  // The stand-in app windows that the launchers of this run opened.
  function endStandInBrowsers () {
    for (const line of (fs.existsSync(browserLog) ? fs.readFileSync(browserLog, 'utf8').split('\n') : [])) {
      if (line) try { process.kill(JSON.parse(line).pid, 'SIGKILL') } catch (e) {}
    }
  }

  return { scratch, home, bin, failures, check, startLauncher, startServices, endStandInBrowsers }
}

module.exports = { launcherDriver, sleep }
