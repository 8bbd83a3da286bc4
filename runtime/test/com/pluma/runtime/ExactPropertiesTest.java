package com.pluma.runtime;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Properties;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

class ExactPropertiesTest {
    @AfterEach
    void clear() {
        for (String name : new String[] {ExactProperties.PROPERTY, "acme.ru", "acme.ja", "acme.mixed", "a=b"}) {
            System.clearProperty(name);
        }
    }

    /** The shared table's rows (tests/fixtures/exact-properties.txt): option, entry, name, value. */
    static List<String[]> sharedTable() throws IOException {
        Path table = Paths.get(System.getProperty("pluma.fixtures"), "exact-properties.txt");
        List<String[]> rows = new ArrayList<>();
        for (String line : Files.readAllLines(table, StandardCharsets.UTF_8)) {
            if (line.isEmpty() || line.startsWith("#")) continue;
            rows.add(line.split("\t", -1));
        }
        return rows;
    }

    /** A field with each "\\xHH" as the byte HH, read as UTF-8. */
    static String bytes(String field) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] utf8 = field.getBytes(StandardCharsets.UTF_8);
        for (int i = 0; i < utf8.length; i++) {
            if (utf8[i] == '\\' && i + 3 < utf8.length && utf8[i + 1] == 'x'
                    && Character.digit(utf8[i + 2], 16) >= 0 && Character.digit(utf8[i + 3], 16) >= 0) {
                out.write(Character.digit(utf8[i + 2], 16) * 16 + Character.digit(utf8[i + 3], 16));
                i += 3;
            } else {
                out.write(utf8[i]);
            }
        }
        return new String(out.toByteArray(), StandardCharsets.UTF_8);
    }

    @Test
    void eachEntryOfTheSharedTableSetsItsPropertyOrNothing() throws IOException {
        List<String[]> rows = sharedTable();
        assertFalse(rows.isEmpty());
        for (String[] row : rows) {
            assertEquals(4, row.length, String.join("|", row));
            if (row[1].equals("-")) continue;
            Properties before = (Properties) System.getProperties().clone();
            System.setProperty(ExactProperties.PROPERTY, row[1]);
            ExactProperties.apply();
            System.clearProperty(ExactProperties.PROPERTY);
            if (row[2].equals("-")) {
                assertEquals(before, System.getProperties(), row[1]);
            } else {
                assertEquals(bytes(row[3]), System.getProperty(bytes(row[2])), row[1]);
                System.clearProperty(bytes(row[2]));
            }
        }
    }

    @Test
    void everyEntryBecomesAPropertyWithItsExactText() {
        // As the launcher writes them: the UTF-8 of "Привет", "日本", "x;y=z%" and a name holding "=".
        System.setProperty(ExactProperties.PROPERTY,
                "acme.ru=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82;acme.ja=%E6%97%A5%E6%9C%AC;"
                        + "acme.mixed=x%3By%3Dz%25;a%3Db=");
        ExactProperties.apply();
        assertEquals("\u041f\u0440\u0438\u0432\u0435\u0442", System.getProperty("acme.ru"));
        assertEquals("\u65e5\u672c", System.getProperty("acme.ja"));
        assertEquals("x;y=z%", System.getProperty("acme.mixed"));
        assertEquals("", System.getProperty("a=b"));
    }

    @Test
    void anEntrySetsItsPropertyOverAnEarlierPlainOption() {
        // -Dacme.mode=safe before the exact -Dacme.mode=Ōkami: the later one wins.
        System.setProperty("acme.mode", "safe");
        System.setProperty(ExactProperties.PROPERTY, "acme.mode=%C5%8Ckami");
        ExactProperties.apply();
        assertEquals("\u014ckami", System.getProperty("acme.mode"));
        System.clearProperty("acme.mode");
    }

    @Test
    void aPercentWithoutTwoHexDigitsStandsForItself() {
        assertEquals("100%", ExactProperties.decode("100%"));
        assertEquals("%zz", ExactProperties.decode("%zz"));
    }

    @Test
    void withoutThePropertyNothingIsSet() {
        ExactProperties.apply();
        assertEquals(null, System.getProperty("acme.ru"));
    }
}
