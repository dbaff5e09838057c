package com.brivane.kalmora.example;

import com.brivane.kalmora.Ostrevo.Base.User.PelnarZorvaAuth;
import java.io.BufferedReader;
import java.io.Console;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A whole session through the bridge: initialise, read the server version, log in, check the token, fetch the
 * resource list and a permission, log out, and check the token again, which now fails. One line per call: the
 * method and its arguments, the status and its meaning, what was delivered.
 *
 * <pre>
 * LoginDemo --init product=&lt;file&gt; [--user demo] [--resource reports] [--action read]
 * </pre>
 *
 * The password comes from the environment variable PELNAR_DEMO_PASSWORD, else from the console without echo, else
 * from the first line of standard input. Never from the command line, which every user of the machine can read.
 */
public final class LoginDemo {
    static final String PASSWORD_VARIABLE = "PELNAR_DEMO_PASSWORD";
    private static final List<String> OPTIONS = List.of("--init", "--user", "--resource", "--action");
    private static final PrintStream out = System.out;
    private static final String ROW = "%-50s %-32s %s";

    private LoginDemo() {}

    public static void main(String[] args) throws IOException {
        if (List.of(args).contains("--password")) {
            System.err.println("--password is not taken: the command line shows in the process list. Give the"
                    + " password on the console or the first line of standard input, or in " + PASSWORD_VARIABLE);
            System.exit(2);
        }
        Map<String, String> options = parse(args);
        if (options == null || !options.containsKey("--init")) {
            System.err.println("usage: LoginDemo --init <init string> [--user <name>] [--resource <resource>]"
                    + " [--action <action>]   (the password from " + PASSWORD_VARIABLE + ", the console or"
                    + " standard input)");
            System.exit(2);
        }
        String user = options.getOrDefault("--user", "demo");
        String resource = options.getOrDefault("--resource", "reports");
        String action = options.getOrDefault("--action", "read");
        char[] password = password(user);
        if (password == null) {
            System.err.println("no password: set " + PASSWORD_VARIABLE + ", run on a console or give it on standard"
                    + " input");
            System.exit(2);
        }
        System.exit(run(options.get("--init"), user, new String(password), resource, action) ? 0 : 1);
    }

    static boolean run(String initParam, String user, String password, String resource, String action) {
        PelnarZorvaAuth auth = new PelnarZorvaAuth();
        out.printf("init string: %s%n%n", initParam);
        out.println(String.format(ROW, "method", "status", "delivered").stripTrailing());
        if (!step("JNIZorvaInit(initString)", auth.JNIZorvaInit(initParam), "")) return false;
        int status = auth.JNIGetVersion();
        if (!step("JNIGetVersion()", status, "version " + auth.getVersion())) return false;
        status = auth.JNIAuthenticate(user, password);
        if (!step("JNIAuthenticate(\"" + user + "\", ********)", status, "token " + masked(auth.getZorvaToken()))) {
            return false;
        }
        String token = auth.getZorvaToken();
        if (!step("JNIChkToken(token)", auth.JNIChkToken(token), "")) return false;
        status = auth.JNIGetAclList(user);
        if (!step("JNIGetAclList(\"" + user + "\")", status, "resources " + auth.getResource())) return false;
        status = auth.JNIGetPermissionList(user, resource, action);
        String keys = "JNIGetPermissionList(\"" + user + "\", \"" + resource + "\", \"" + action + "\")";
        if (!step(keys, status, "permission " + auth.getPermission())) return false;
        if (!step("JNILogout(token)", auth.JNILogout(token), "")) return false;
        status = auth.JNIChkToken(token);
        row("JNIChkToken(token)", status, status != DemoProductStatus.OK ? "refused after logout, as it should be"
                                                                          : "still accepted after logout!");
        return status != DemoProductStatus.OK;
    }

    /** Prints one call; true if it succeeded. What it delivered is shown only then. */
    private static boolean step(String call, int status, String delivered) {
        row(call, status, status == DemoProductStatus.OK ? delivered : "");
        return status == DemoProductStatus.OK;
    }

    private static void row(String call, int status, String delivered) {
        String outcome = String.format("%-3d %s", status, DemoProductStatus.meaning(status));
        out.println(String.format(ROW, call, outcome, delivered).stripTrailing());
    }

    private static char[] password(String user) throws IOException {
        String fromEnvironment = System.getenv(PASSWORD_VARIABLE);
        if (fromEnvironment != null) return fromEnvironment.toCharArray();
        Console console = System.console();
        if (console != null) return console.readPassword("Password for %s: ", user);
        String line = new BufferedReader(new InputStreamReader(System.in)).readLine();
        return line == null ? null : line.toCharArray();
    }

    private static Map<String, String> parse(String[] args) {
        Map<String, String> options = new HashMap<>();
        for (int i = 0; i < args.length; i += 2) {
            if (!OPTIONS.contains(args[i]) || i + 1 == args.length) return null;
            options.put(args[i], args[i + 1]);
        }
        return options;
    }

    /** A session token is a credential: only its first characters and its length are shown. */
    static String masked(String token) {
        if (token == null) return "none";
        int shown = Math.min(4, token.length() / 4);
        return token.substring(0, shown) + "... (" + token.length() + " characters)";
    }
}
