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
