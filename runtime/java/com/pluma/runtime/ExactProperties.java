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

    /** The text of one encoded part; a "%" without two hex digits stands for itself. */
    static String decode(String part) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        for (int i = 0; i < part.length(); i++) {
            char c = part.charAt(i);
            if (c == '%' && i + 2 < part.length() && hex(part.charAt(i + 1)) >= 0 && hex(part.charAt(i + 2)) >= 0) {
                bytes.write(hex(part.charAt(i + 1)) * 16 + hex(part.charAt(i + 2)));
                i += 2;
            } else {
                bytes.write(c);
            }
        }
        return new String(bytes.toByteArray(), StandardCharsets.UTF_8);
    }

    private static int hex(char c) {
        return Character.digit(c, 16);
    }
}
