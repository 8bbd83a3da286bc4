package io.pluma.pack;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Writes the TOML file that the packer builds from: the structured tables
 * {@code [application]}, {@code [java]}, {@code [resources]}, each key from the
 * setting of the same meaning, and the version block from the project. Every
 * line remembers the setting it came from, so that a packer's message about a
 * line can name it.
 */
public final class TomlWriter {
    private static final Pattern LEADING_NUMBERS = Pattern.compile("^\\d+(\\.\\d+){0,3}");
    /** The file version of a project whose version has no number. */
    public static final String DEFAULT_FILE_VERSION = "1.0";

    /** The file's text, and for each line the setting that wrote it. */
    public static final class Toml {
        public final String text;
        private final List<String> origins;

        Toml(String text, List<String> origins) {
            this.text = text;
            this.origins = origins;
        }

        /** What wrote line {@code line} (from 1), "the parameter <kind>" for example; null for a comment or header. */
        public String origin(int line) {
            return line >= 1 && line <= origins.size() ? origins.get(line - 1) : null;
        }

        /** The text of line {@code line} (from 1), or "" outside the file. */
        public String line(int line) {
            String[] lines = text.split("\n", -1);
            return line >= 1 && line <= lines.length ? lines[line - 1] : "";
        }
    }

    private final StringBuilder text = new StringBuilder();
    private final List<String> origins = new ArrayList<>();
    private BuildTool tool;
    // A table header is written only when a key of it follows.
    private String pendingHeader;

    private TomlWriter() {}

    /**
     * The TOML for {@code request}; {@code jarEntries} are the names of the jars
     * as the file lists them (below the executable's folder for the class path,
     * below the TOML file's folder for embedded jars), {@code command} the way to
     * build it by hand, for the header.
     */
    public static Toml write(PackRequest request, List<String> jarEntries, String pluginVersion, String command) {
        TomlWriter w = new TomlWriter();
        BuildTool tool = request.tool;
        w.tool = tool;
        w.comment("Written by " + tool.pluginName() + " " + pluginVersion + " from " + tool.projectFile(request) + ".");
        w.comment("Built again without " + tool.toolName() + ", from this folder: " + command);

        w.header("application");
        w.key("name", string(request.name), "name");
        w.key("main_class", string(request.mainClass), "mainClass");
        w.key("kind", string(request.kind), "kind");
        w.key(request.embedJars ? "embedded_jars" : "class_path", strings(jarEntries),
                request.embedJars ? "embedJars" : "the project's jar and its runtime dependencies");
        w.key("vm_options", strings(request.vmOptions), "vmOptions");
        w.key("arguments", strings(request.arguments), "arguments");
        w.key("working_directory", string(request.workingDirectory), "workingDirectory");
        w.key("vmoptions_file", bool(request.vmoptionsFile), "vmoptionsFile");
        w.key("single_instance", bool(request.singleInstance), "singleInstance");

        ServiceSettings service = request.service;
        if (service != null) {
            w.header("service");
            w.key("name", string(service.name), "service.name");
            w.key("display_name", string(service.displayName), "service.displayName");
            w.key("description", string(service.description), "service.description");
            w.key("start", string(service.start), "service.start");
            w.key("account", string(service.account), "service.account");
            w.key("stop_method", string(service.stopMethod), "service.stopMethod");
            w.key("stop_timeout", number(service.stopTimeout), "service.stopTimeout");
            w.key("dependencies", strings(service.dependencies), "service.dependencies");
            if (service.restartCount != null || service.restartDelay != null || service.restartReset != null)
                w.key("restart_on_failure", "{ " + String.join(", ", restart(service)) + " }", "service.restartCount");
        }

        w.header("java");
        w.key("min_version", string(request.minVersion), "minVersion");
        w.key("max_version", string(request.maxVersion), "maxVersion");
        w.key("search", search(request.search), "search");
        w.key("jdk_required", bool(request.jdkRequired), "jdkRequired");
        w.key("allow_prerelease", bool(request.allowPrerelease), "allowPrerelease");
        w.key("download_url", string(request.downloadUrl), "downloadUrl");

        w.header("resources");
        w.key("icon", path(request.icon, request.workDirectory), "icon");
        w.key("splash", path(request.splash, request.workDirectory), "splash");
        w.key("execution_level", string(request.executionLevel), "executionLevel");
        w.key("dpi_aware", dpiAware(request.dpiAware), "dpiAware");

        // A version without numbers ("RELEASE-2") still gives the company and
        // the description, with the packer's default version beside them.
        String numbers = versionNumbers(request.projectVersion);
        String company = oneLine(request.organization);
        String description = oneLine(request.description);
        if (numbers != null || company != null || description != null) {
            w.header("resources.version");
            if (numbers != null) w.key("file_version", string(numbers), "project.version");
            else w.key("file_version", string(DEFAULT_FILE_VERSION), "the packer's default version, as "
                    + tool.projectValue("version") + " " + string(String.valueOf(request.projectVersion))
                    + " starts with no number");
            w.key("company", string(company), "project.organization");
            w.key("description", string(description), "project.description");
        }
        return w.finish();
    }

    /** The leading numbers of a project version ("1.2.3-SNAPSHOT" gives "1.2.3"), at most four; null without any. */
    public static String versionNumbers(String projectVersion) {
        if (projectVersion == null) return null;
        Matcher m = LEADING_NUMBERS.matcher(projectVersion);
        return m.find() ? m.group() : null;
    }

    private void header(String name) {
        pendingHeader = name;
    }

    private void key(String key, String value, String origin) {
        if (value == null) return;
        if (pendingHeader != null) {
            if (!origins.isEmpty()) line("", null);
            line("[" + pendingHeader + "]", null);
            pendingHeader = null;
        }
        line(key + " = " + value, describe(origin));
    }

    // "kind" is a setting, "project.version" a fact of the project.
    private String describe(String origin) {
        if (origin.startsWith("project.")) return tool.projectValue(origin.substring("project.".length()));
        if (origin.contains(" ")) return origin;
        return tool.setting(origin);
    }

    private void comment(String text) {
        line("# " + text, null);
    }

    private void line(String line, String origin) {
        text.append(line).append('\n');
        origins.add(origin);
    }

    private Toml finish() {
        return new Toml(text.toString(), origins);
    }

    static String string(String value) {
        if (value == null) return null;
        StringBuilder s = new StringBuilder("\"");
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            switch (c) {
                case '"': s.append("\\\""); break;
                case '\\': s.append("\\\\"); break;
                case '\b': s.append("\\b"); break;
                case '\t': s.append("\\t"); break;
                case '\n': s.append("\\n"); break;
                case '\f': s.append("\\f"); break;
                case '\r': s.append("\\r"); break;
                default:
                    if (c < 0x20 || c == 0x7f) s.append(String.format("\\u%04X", (int) c));
                    else s.append(c);
            }
        }
        return s.append('"').toString();
    }

    private static String strings(List<String> values) {
        if (values == null || values.isEmpty()) return null;
        List<String> items = new ArrayList<>();
        for (String v : values) items.add(string(v));
        return "[" + String.join(", ", items) + "]";
    }

    private static String number(Integer value) {
        return value == null ? null : value.toString();
    }

    private static List<String> restart(ServiceSettings s) {
        List<String> parts = new ArrayList<>();
        if (s.restartDelay != null) parts.add("delay = " + s.restartDelay);
        if (s.restartCount != null) parts.add("count = " + s.restartCount);
        if (s.restartReset != null) parts.add("reset = " + s.restartReset);
        return parts;
    }

    private static String bool(Boolean value) {
        return value == null ? null : value.toString();
    }

    private static String dpiAware(String value) {
        if (value == null) return null;
        return value.equals("true") || value.equals("false") ? value : string(value);
    }

    private static String search(List<SearchEntry> entries) {
        if (entries == null || entries.isEmpty()) return null;
        List<String> items = new ArrayList<>();
        for (SearchEntry e : entries) {
            if (e.bundled != null) items.add("{ bundled = " + string(e.bundled) + " }");
            else if (e.folder != null) items.add("{ folder = " + string(e.folder) + " }");
            else if (e.env != null) items.add("{ env = " + string(e.env) + " }");
            else items.add(string(e.word == null ? "" : e.word));
        }
        return "[" + String.join(", ", items) + "]";
    }

    // Relative to the TOML file's folder where it can be, with '/', so that the
    // file still builds when the project moves.
    private static String path(Path file, Path base) {
        if (file == null) return null;
        Path absolute = file.toAbsolutePath().normalize();
        if (base != null) {
            try {
                Path relative = base.toAbsolutePath().normalize().relativize(absolute);
                return string(relative.toString().replace('\\', '/'));
            } catch (IllegalArgumentException otherRoot) {
                // Another drive: only the absolute path names it.
            }
        }
        return string(absolute.toString());
    }

    private static String oneLine(String text) {
        if (text == null) return null;
        String line = text.trim().replaceAll("\\s+", " ");
        return line.isEmpty() ? null : line;
    }
}
