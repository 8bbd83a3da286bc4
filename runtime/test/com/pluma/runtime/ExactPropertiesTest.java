package com.pluma.runtime;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

class ExactPropertiesTest {
    @AfterEach
    void clear() {
        for (String name : new String[] {ExactProperties.PROPERTY, "acme.ru", "acme.ja", "acme.mixed", "a=b"}) {
            System.clearProperty(name);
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
