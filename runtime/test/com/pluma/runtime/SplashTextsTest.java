package com.pluma.runtime;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class SplashTextsTest {
    @ParameterizedTest(name = "\"{0}\"")
    @CsvSource(delimiter = '|', nullValues = "NULL", value = {
        "0,0,0 | 0 | 0 | 0",
        "255,128,7 | 255 | 128 | 7",
        "' 1 , 2 , 3 ' | 1 | 2 | 3",
        "300,-5,0 | 255 | 0 | 0",
        "x,y,z | 0 | 0 | 0",
        "1,2 | 0 | 0 | 0",
        "1,2,3,4 | 0 | 0 | 0",
        "'' | 0 | 0 | 0",
        "NULL | 0 | 0 | 0",
    })
    void coloursAreThreeNumbers(String text, int r, int g, int b) {
        assertEquals(new Color(r, g, b), SplashTexts.parseColor(text));
    }

    @Test
    void weightAndSizeChooseTheFont() {
        Font bold = new SplashTexts.TextLine("t", 0, 0, "0,0,0", 9, 700).font;
        Font plain = new SplashTexts.TextLine("t", 0, 0, "0,0,0", 8, 500).font;
        Font unsized = new SplashTexts.TextLine("t", 0, 0, "0,0,0", 0, 400).font;
        assertTrue(bold.isBold());
        assertEquals(9, bold.getSize());
        assertFalse(plain.isBold());
        assertEquals(8, plain.getSize());
        assertEquals(SplashTexts.DEFAULT_SIZE, unsized.getSize());
    }

    private static int countPixels(BufferedImage image, int x0, int x1, int rgb) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                if ((image.getRGB(x, y) & 0xFFFFFF) == rgb) ++n;
        return n;
    }

    @Test
    void theLinesAreDrawnWhereAndHowTheyAreConfigured() {
        BufferedImage image = new BufferedImage(200, 60, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        g.setColor(Color.WHITE);
        g.fillRect(0, 0, 200, 60);
        SplashTexts.draw(g, false,
                new SplashTexts.TextLine("MMMM", 5, 30, "255,0,0", 20, 700),
                new SplashTexts.TextLine("MMMM", 110, 30, "0,0,255", 20, 400),
                new SplashTexts.TextLine("", 0, 50, "0,255,0", 20, 400));
        g.dispose();
        assertTrue(countPixels(image, 0, 100, 0xFF0000) > 20, "no red text on the left");
        assertEquals(0, countPixels(image, 100, 200, 0xFF0000), "red text on the right");
        assertTrue(countPixels(image, 100, 200, 0x0000FF) > 20, "no blue text on the right");
        assertEquals(0, countPixels(image, 0, 200, 0x00FF00), "an empty line was drawn");
    }

    @Test
    void theHandOverNeverThrows() {
        // Headless here: no splash screen exists, and the values are nonsense.
        WinLauncher.initAwtSplashConfig(true, true, null, -1, -1, null, -5, -1, "v", 1 << 30, 0, "a,b", 0, 0);
        WinLauncher.initAwtSplashConfig(false, false, "", 0, 0, "", 0, 0, "", 0, 0, "", 0, 0);
    }
}
