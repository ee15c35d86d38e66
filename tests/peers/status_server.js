// Starts the independent npm `minecraft-protocol` server on 127.0.0.1 for the status
// tests, prints the port it listens on (one line on standard output) and serves until
// its connections are done or its time runs out, whichever comes first.
//
//   node status_server.js [--port N] [--protocol N] [--motd TEXT] [--seconds N]
//                         [--connections N]
//
// --connections N ends the server once N connections have closed (0: no limit).
// --port 0 (the default) takes a free port. --protocol rewrites the reported protocol
// number through the server's beforePing hook; without it the server reports its own
// game version (26.1, protocol 775). --motd sets the description text.
'use strict';
const mc = require('minecraft-protocol');

const options = { port: 0, protocol: null, motd: 'Zarn testserver', seconds: 60, connections: 0 };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = argv[i].replace(/^--/, '');
  const value = argv[i + 1];
  if (!(key in options) || value === undefined) {
    console.error(`onbekende optie: ${argv[i]}`);
    process.exit(2);
  }
  options[key] = key === 'motd' ? value : Number(value);
}

const serverOptions = {
  host: '127.0.0.1',
  port: options.port,
  'online-mode': false,
  version: '26.1',
  motd: options.motd,
  maxPlayers: 20,
  keepAlive: false,
};
if (options.protocol !== null) {
  serverOptions.beforePing = (response) => {
    response.version.protocol = options.protocol;
    return response;
  };
}

const server = mc.createServer(serverOptions);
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
  client.on('end', () => {
    ended += 1;
    if (options.connections > 0 && ended >= options.connections) stop();
  });
});
setTimeout(stop, options.seconds * 1000).unref();
