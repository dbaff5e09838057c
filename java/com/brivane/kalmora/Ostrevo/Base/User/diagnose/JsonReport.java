package com.brivane.kalmora.Ostrevo.Base.User.diagnose;

import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The diagnosis as one JSON object, for a pipeline:
 * <pre>
 * {"status": 4, "meaning": "findings, not loaded", "loaded": false,
 *  "libraries": [{"name": "libkemloSess90x64.so", "file": "/opt/...", "foundBy": "LD_LIBRARY_PATH",
 *                 "neededBy": "libpelnarZorvaAuth.so"}, ...],
 *  "findings": [{"what": "...", "where": "/srv/app", "fix": "..."}, ...],
 *  "problems": [{"what": "...", "where": "...", "fix": "..."}, ...]}
 * </pre>
 * "foundBy" is the place of the search that finds the file (LD_LIBRARY_PATH, "RPATH of java", /etc/ld.so.cache,
 * "pinned", ...); "neededBy" is null for the bridge itself; "where" is the first file or folder the finding names
 * (null when it names none); "fix" is null when there is none to give. Strings are escaped as JSON wants, and
 * every control and bidirectional control character as \\uNNNN.
 */
final class JsonReport {
    record Library(String name, String file, String foundBy, String neededBy) {}

    private static final Pattern PLACE = Pattern.compile("(/[^\\s:,()\"]+|[A-Za-z]:\\\\[^\\s:,()\"]*)");

    private JsonReport() {}

    static String of(int status, String meaning, boolean loaded, List<Library> libraries, List<String> findings,
            List<String> problems) {
        StringBuilder json = new StringBuilder("{\"status\": ").append(status).append(", \"meaning\": ")
                .append(string(meaning)).append(", \"loaded\": ").append(loaded).append(",\n \"libraries\": [");
        for (int i = 0; i < libraries.size(); i++) {
            Library library = libraries.get(i);
            json.append(i == 0 ? "\n  " : ",\n  ").append("{\"name\": ").append(string(library.name))
                    .append(", \"file\": ").append(string(library.file)).append(", \"foundBy\": ")
                    .append(string(library.foundBy)).append(", \"neededBy\": ").append(string(library.neededBy))
                    .append('}');
        }
        json.append("],\n \"findings\": ").append(items(findings)).append(",\n \"problems\": ").append(items(problems))
                .append("}");
        return json.toString();
    }

    /** Each "what. Fix: how" line as what, where and fix. */
    private static String items(List<String> lines) {
        StringBuilder json = new StringBuilder("[");
        for (int i = 0; i < lines.size(); i++) {
            String line = lines.get(i);
            int fixAt = line.indexOf(" Fix: ");
            String what = fixAt < 0 ? line : line.substring(0, fixAt).replaceFirst("[.:]$", "");
            String fix = fixAt < 0 ? null : line.substring(fixAt + " Fix: ".length());
            Matcher place = PLACE.matcher(what);
            String where = place.find() ? place.group(1) : null;
            json.append(i == 0 ? "\n  " : ",\n  ").append("{\"what\": ").append(string(what)).append(", \"where\": ")
                    .append(string(where)).append(", \"fix\": ").append(string(fix)).append('}');
        }
        return json.append("]").toString();
    }

    static String string(String text) {
        if (text == null) return "null";
        StringBuilder json = new StringBuilder("\"");
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '"' || c == '\\') json.append('\\').append(c);
            else if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || !Diagnose.printable(String.valueOf(c)).equals(String.valueOf(c))) {
                json.append(String.format("\\u%04x", (int) c));
            } else {
                json.append(c);
            }
        }
        return json.append('"').toString();
    }
}
