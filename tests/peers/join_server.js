// Starts the independent npm `minecraft-protocol` server on 127.0.0.1 for the login
// and configuration tests, prints the port it listens on (one line on standard
// output) and serves until its connections are done or its time runs out.
//
//   node join_server.js [--seconds N] [--connections N]
//
// Offline mode. It accepts a protocol-777 handshake through its fallback version,
// sends set-compression with threshold 256 and then its configuration phase with the
// full registry data of its own game version. Its keep-alive is off: it would use a
// play id of the older protocol.
'use strict';
const mc = require('minecraft-protocol');

const options = { seconds: 60, connections: 1 };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = argv[i].replace(/^--/, '');
  const value = argv[i + 1];
  if (!(key in options) || value === undefined) {
    console.error(`onbekende optie: ${argv[i]}`);
    process.exit(2);
  }
  options[key] = Number(value);
}

const server = mc.createServer({
  host: '127.0.0.1',
  port: 0,
  'online-mode': false,
  version: false,
  fallbackVersion: '26.1',
  keepAlive: false,
});
server.on('listening', () => {
  process.stdout.write(`${server.socketServer.address().port}\n`);
});
server.on('error', (err) => {
  console.error(err.message);
  process.exit(1);
});

const stop = () => { server.close(); process.exit(0); };
let ended = 0;
server.on('connection', (client) => {
  client.on('error', () => {});
  client.on('end', () => {
    ended += 1;
    if (options.connections > 0 && ended >= options.connections) stop();
  });
});
setTimeout(stop, options.seconds * 1000).unref();
