package com.pluma.runtime;

import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.SplashScreen;

/**
 * The two text lines the launcher's configuration puts on the splash screen
 * (typically a product name and a version).
 */
final class SplashTexts {
    /** Weights from this value on are drawn bold (the CSS scale: 400 normal, 700 bold). */
    static final int BOLD_WEIGHT = 600;
    static final int DEFAULT_SIZE = 12;

    /** One line: text, baseline position, colour, size in points, weight. */
    static final class TextLine {
        final String text;
        final int x;
        final int y;
        final Color color;
        final Font font;

        TextLine(String text, int x, int y, String color, int size, int weight) {
            this.text = text;
            this.x = x;
            this.y = y;
            this.color = parseColor(color);
            this.font = new Font(Font.SANS_SERIF, weight >= BOLD_WEIGHT ? Font.BOLD : Font.PLAIN,
                    size > 0 ? size : DEFAULT_SIZE);
        }
    }

    private SplashTexts() {}

    /** "r,g,b" with each part 0 to 255 (out-of-range parts are clamped); black when malformed. */
    static Color parseColor(String text) {
        if (text == null) return Color.BLACK;
        String[] parts = text.split(",", -1);
        if (parts.length != 3) return Color.BLACK;
        int[] rgb = new int[3];
        try {
            for (int i = 0; i < 3; ++i) {
                rgb[i] = Math.max(0, Math.min(255, Integer.parseInt(parts[i].trim())));
            }
        } catch (NumberFormatException e) {
            return Color.BLACK;
        }
        return new Color(rgb[0], rgb[1], rgb[2]);
    }

    static void draw(Graphics2D g, boolean antialias, TextLine... lines) {
        g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, antialias
                ? RenderingHints.VALUE_TEXT_ANTIALIAS_ON : RenderingHints.VALUE_TEXT_ANTIALIAS_OFF);
        for (TextLine line : lines) {
            if (line.text == null || line.text.isEmpty()) continue;
            g.setColor(line.color);
            g.setFont(line.font);
            g.drawString(line.text, line.x, line.y);
        }
    }

    /** Draws the lines on the splash screen when one is showing; never throws. */
    static void show(boolean enabled, boolean antialias, TextLine first, TextLine second) {
        if (!enabled) return;
        try {
            SplashScreen splash = SplashScreen.getSplashScreen();
            if (splash == null || !splash.isVisible()) return;
            Graphics2D g = splash.createGraphics();
            try {
                draw(g, antialias, first, second);
            } finally {
                g.dispose();
            }
            splash.update();
        } catch (Throwable t) {
            // A splash is decoration: whatever fails here (headless, closed
            // meanwhile, no AWT), the application still starts.
        }
    }
}
