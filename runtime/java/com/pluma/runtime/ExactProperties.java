package com.pluma.runtime;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;

/**
 * System properties whose values the ANSI code page cannot hold. The JVM
 * reads its option strings in that code page, so the launcher hands such a
 * "-D" option over in the property {@code pluma.exactProperties} instead:
 * "name=value" entries separated by ";", each part UTF-8 with "%XX" for
 * every byte outside printable ASCII and for "%", "=" and ";".
 */
public final class ExactProperties {
    /** The property the launcher sets. */
    public static final String PROPERTY = "pluma.exactProperties";

    private ExactProperties() {}

    /** Sets every handed-over property, before the application's main runs. */
    public static void apply() {
        String list = System.getProperty(PROPERTY);
        if (list == null || list.isEmpty()) return;
        for (String entry : list.split(";")) {
            int equals = entry.indexOf('=');
            if (equals <= 0) continue;
            System.setProperty(decode(entry.substring(0, equals)), decode(entry.substring(equals + 1)));
        }
    }

    /**
     * The text of one encoded part; a "%" without two hex digits stands for
     * itself, and so does any other character.
     */
    static String decode(String part) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        for (int i = 0; i < part.length(); i++) {
            char c = part.charAt(i);
            if (c == '%' && i + 2 < part.length() && hex(part.charAt(i + 1)) >= 0 && hex(part.charAt(i + 2)) >= 0) {
                bytes.write(hex(part.charAt(i + 1)) * 16 + hex(part.charAt(i + 2)));
                i += 2;
            } else {
                // The launcher writes ASCII only; a hand-written character keeps its text.
                byte[] utf8 = String.valueOf(c).getBytes(StandardCharsets.UTF_8);
                if (Character.isHighSurrogate(c) && i + 1 < part.length()) {
                    utf8 = part.substring(i, i + 2).getBytes(StandardCharsets.UTF_8);
                    i++;
                }
                bytes.write(utf8, 0, utf8.length);
            }
        }
        return new String(bytes.toByteArray(), StandardCharsets.UTF_8);
    }

    /** An ASCII hex digit's value, else -1 (no other script's digits, as in the launcher's decoders). */
    private static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
}
