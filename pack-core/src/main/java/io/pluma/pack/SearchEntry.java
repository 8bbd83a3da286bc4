package io.pluma.pack;

/**
 * One entry of {@code [java] search}, as in the TOML file: {@code <bundled>jre</bundled>},
 * {@code <folder>C:\Java\jdk-17</folder>}, {@code <env>JAVA_HOME</env>}, or one of the
 * words {@code vendors}, {@code registry}, {@code path} as the element's text.
 */
public final class SearchEntry {
    public String bundled;
    public String folder;
    public String env;
    /** "vendors", "registry" or "path". */
    public String word;

    public SearchEntry() {}

    /** A bare word: Maven hands an element's text to this method. */
    public void set(String word) {
        this.word = word.trim();
    }

    public static SearchEntry of(String kind, String value) {
        SearchEntry e = new SearchEntry();
        switch (kind) {
            case "bundled": e.bundled = value; break;
            case "folder": e.folder = value; break;
            case "env": e.env = value; break;
            default: e.word = kind;
        }
        return e;
    }
}
