// Stands in for the official game server in the singleplayer tests. Like the real
// one it reads "server.properties" of its working folder with java.util.Properties
// (printing each key it read as "property <key>=<value>", keys sorted, and writing
// the same to "fake-server-report.txt"), locks the
// world's "session.lock" with FileChannel.tryLock, binds the game port on 127.0.0.1,
// prints "Preparing level" and the "Done" line, and on "stop" prints "Saving worlds"
// and exits 0; the end of its console alone does not end it.
//
// FAKE_SERVER_MODE picks a failure: "old-java" (the class-version error, exit 1),
// "lock-held" (the world is locked by someone else), "bind-fail", "crash-after-done"
// (exit 1 after "Done", with "Saving worlds" on the way down), "stack-trace",
// "flood" (50 MB of output before "Done"), "not-utf8" (a line of bad bytes on
// standard output, then on as usual), "ignore-stop". FAKE_SERVER_RELAY=port relays
// each connection to the game port to that port on 127.0.0.1.
//
// With "enable-rcon=true" it also speaks RCON on "rcon.port" of 127.0.0.1 (the Source
// framing: little-endian length, request id and type, the payload, two zero bytes):
// a login (type 3) with "rcon.password" is answered with its own request id, a wrong
// one with -1; after a login, commands (type 2) are answered, and "stop" stops the
// server as on the console. Each login and command is appended, with the time in
// milliseconds, to "fake-server-rcon.txt" in the working folder ("<millis> login ok",
// "<millis> login wrong", "<millis> command <text>").
//
// FAKE_SERVER_PLAYER=uuid: on "stop" the stand-in plays that player once more,
// appending "gespeeld" to the world's players/data/<uuid>.dat before it saves.
import java.io.*;
import java.net.*;
import java.nio.channels.*;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;

public class FakeServer {
    public static void main(String[] args) throws Exception {
        String mode = Optional.ofNullable(System.getenv("FAKE_SERVER_MODE")).orElse("");
        Map<String, String> options = new HashMap<>();
        for (int i = 0; i < args.length; i++) {
            if (args[i].startsWith("--") && i + 1 < args.length && !args[i + 1].startsWith("--"))
                options.put(args[i], args[++i]);
            else
                options.put(args[i], "");
        }
        PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8);
        out.println("args " + String.join(" ", args));
        if (mode.equals("old-java")) {
            System.err.println("Exception in thread \"main\" java.lang.UnsupportedClassVersionError: net/minecraft/bundler/Main has been compiled by a more recent version of the Java Runtime");
            System.exit(1);
        }
        Properties properties = new Properties();
        try (Reader reader = Files.newBufferedReader(Paths.get("server.properties"), StandardCharsets.UTF_8)) {
            properties.load(reader);
        }
        StringBuilder report = new StringBuilder();
        for (String key : new TreeSet<>(properties.stringPropertyNames()))
            report.append("property ").append(key).append('=').append(properties.getProperty(key)).append('\n');
        out.print(report);
        Files.writeString(Paths.get("fake-server-report.txt"), report.toString(), StandardCharsets.UTF_8);

        Path world = Paths.get(options.get("--universe"), options.get("--world"));
        Files.createDirectories(world);
        FileChannel lockChannel = FileChannel.open(world.resolve("session.lock"), StandardOpenOption.CREATE,
                StandardOpenOption.WRITE);
        FileLock lock = lockChannel.tryLock();
        if (lock == null || mode.equals("lock-held")) {
            out.println("[Server thread/ERROR]: Failed to start the minecraft server");
            out.println("net.minecraft.util.DirectoryLock$LockException: /" + world + "/session.lock: already locked (possibly by other Minecraft instance?)");
            System.exit(1);
        }
        int port = Integer.parseInt(options.get("--port"));
        ServerSocket socket;
        try {
            if (mode.equals("bind-fail")) throw new BindException("Address already in use");
            socket = new ServerSocket(port, 50, InetAddress.getByName("127.0.0.1"));
        } catch (IOException e) {
            out.println("[Server thread/WARN]: **** FAILED TO BIND TO PORT!");
            out.println("[Server thread/WARN]: The exception was: " + e);
            System.exit(1);
            return;
        }
        out.println("[Server thread/INFO]: Preparing level \"" + options.get("--world") + "\"");
        if (mode.equals("flood")) {
            String line = "[Server thread/INFO]: " + "x".repeat(100);
            for (int i = 0; i < 500_000; i++) out.println(line);
        }
        if (mode.equals("not-utf8")) {
            FileOutputStream raw = new FileOutputStream(FileDescriptor.out);
            raw.write(new byte[] {'b', 'a', 'd', ' ', (byte) 0xff, (byte) 0xfe, '\n'});
            raw.flush();
        }
        if (mode.equals("stack-trace")) {
            out.println("[Server thread/ERROR]: Encountered an unexpected exception");
            out.println("java.lang.IllegalStateException: boom");
            out.println("\tat net.minecraft.server.Main.run(Main.java:1)");
            out.println("\tat net.minecraft.server.Main.main(Main.java:2)");
            out.println("Caused by: java.io.IOException: deeper");
            out.println("\tat net.minecraft.world.Level.load(Level.java:3)");
            out.println("   ");
            System.exit(1);
        }
        out.println("[Server thread/INFO]: Done (0.4s)! For help, type \"help\"");
        if (mode.equals("crash-after-done")) {
            out.println("[Server thread/INFO]: Saving worlds");
            out.println("[Server thread/ERROR]: Watchdog: the server stopped responding");
            System.exit(1);
        }
        if ("true".equals(properties.getProperty("enable-rcon"))) {
            ServerSocket rcon = new ServerSocket(Integer.parseInt(properties.getProperty("rcon.port")), 50,
                    InetAddress.getByName("127.0.0.1"));
            String password = properties.getProperty("rcon.password", "");
            boolean ignoreStop = mode.equals("ignore-stop");
            Thread listener = new Thread(() -> serveRcon(rcon, password, ignoreStop, lock, out, world));
            listener.setDaemon(true);
            listener.start();
        }
        String relay = System.getenv("FAKE_SERVER_RELAY");
        if (relay != null) {
            Thread acceptor = new Thread(() -> relayConnections(socket, Integer.parseInt(relay)));
            acceptor.setDaemon(true);
            acceptor.start();
        }
        BufferedReader console = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        String command;
        while ((command = console.readLine()) != null) {
            out.println("command " + command);
            if (command.equals("stop") && !mode.equals("ignore-stop")) {
                playOnce(world);
                out.println("[Server thread/INFO]: Stopping server");
                out.println("[Server thread/INFO]: Saving worlds");
                lock.release();
                System.exit(0);
            }
        }
        // Like the official server, the end of its console does not stop it: a game
        // that quits without "stop" leaves it running. Ten minutes bound what a test
        // run that died leaves behind.
        Thread.sleep(600_000);
        System.exit(0);
    }

    static synchronized void rconLog(String line) {
        try {
            Files.writeString(Paths.get("fake-server-rcon.txt"), System.currentTimeMillis() + " " + line + "\n",
                    StandardCharsets.UTF_8, StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static int readIntLe(DataInputStream in) throws IOException {
        int b0 = in.readUnsignedByte(), b1 = in.readUnsignedByte(), b2 = in.readUnsignedByte(), b3 = in.readUnsignedByte();
        return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
    }

    static void writePacket(OutputStream out, int id, int type, String body) throws IOException {
        byte[] payload = body.getBytes(StandardCharsets.UTF_8);
        java.nio.ByteBuffer buffer = java.nio.ByteBuffer.allocate(14 + payload.length).order(java.nio.ByteOrder.LITTLE_ENDIAN);
        buffer.putInt(10 + payload.length).putInt(id).putInt(type).put(payload).put((byte) 0).put((byte) 0);
        out.write(buffer.array());
        out.flush();
    }

    static void playOnce(Path world) throws IOException {
        String player = System.getenv("FAKE_SERVER_PLAYER");
        if (player == null) return;
        Files.writeString(world.resolve("players").resolve("data").resolve(player + ".dat"), "gespeeld\n",
                StandardCharsets.UTF_8, StandardOpenOption.CREATE, StandardOpenOption.APPEND);
    }

    static void serveRcon(ServerSocket listener, String password, boolean ignoreStop, FileLock lock, PrintStream console,
            Path world) {
        while (true) {
            try (Socket client = listener.accept()) {
                DataInputStream in = new DataInputStream(new BufferedInputStream(client.getInputStream()));
                OutputStream out = client.getOutputStream();
                boolean loggedIn = false;
                while (true) {
                    int length = readIntLe(in);
                    if (length < 10 || length > 4110) break;
                    int id = readIntLe(in);
                    int type = readIntLe(in);
                    byte[] payload = new byte[length - 10];
                    in.readFully(payload);
                    in.readFully(new byte[2]);
                    String text = new String(payload, StandardCharsets.UTF_8);
                    if (type == 3) {
                        loggedIn = text.equals(password);
                        rconLog(loggedIn ? "login ok" : "login wrong");
                        writePacket(out, loggedIn ? id : -1, 2, "");
                    } else if (type == 2 && loggedIn) {
                        rconLog("command " + text);
                        if (text.equals("stop") && !ignoreStop) {
                            playOnce(world);
                            console.println("[Server thread/INFO]: Stopping server");
                            console.println("[Server thread/INFO]: Saving worlds");
                            writePacket(out, id, 0, "Stopping the server");
                            lock.release();
                            System.exit(0);
                        }
                        writePacket(out, id, 0, text.startsWith("save-all") ? "Saved the game" : "");
                    } else {
                        writePacket(out, -1, 2, "");
                    }
                }
            } catch (EOFException e) {
                // The client closed its side.
            } catch (IOException e) {
                return;
            }
        }
    }

    static void relayConnections(ServerSocket socket, int target) {
        try {
            while (true) {
                Socket client = socket.accept();
                Socket upstream = new Socket("127.0.0.1", target);
                pump(client, upstream);
                pump(upstream, client);
            }
        } catch (IOException e) {
            // The listener closed with the process.
        }
    }

    static void pump(Socket from, Socket to) {
        Thread thread = new Thread(() -> {
            try {
                from.getInputStream().transferTo(to.getOutputStream());
                to.shutdownOutput();
            } catch (IOException e) {
                // Either side went away.
            }
        });
        thread.setDaemon(true);
        thread.start();
    }
}
