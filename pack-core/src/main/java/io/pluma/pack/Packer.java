package io.pluma.pack;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Properties;
import java.util.Set;
import java.util.function.Consumer;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.jar.Manifest;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Packs an application: copies its jars into lib/ (beside the executable, or
 * below the work folder when they go inside it), writes the TOML file, runs the
 * packer on it and turns the packer's refusal into a message that names the
 * line and the setting behind it.
 */
public final class Packer {
    private static final Pattern LINE = Pattern.compile(": line (\\d+): ");
    private static final String LIB = "lib";

    private Packer() {}

    /** The executable written by a pack, and the generated TOML file (null with a configFile). */
    public static final class Result {
        public final Path executable;
        public final Path toml;
        /** The packer signed the executable. */
        public final boolean signed;

        Result(Path executable, Path toml, boolean signed) {
            this.executable = executable;
            this.toml = toml;
            this.signed = signed;
        }
    }

    /**
     * Packs {@code request} with the packer for this system; {@code info} receives the lines the packer
     * reports on standard output, {@code warning} its warnings of a build that succeeded.
     */
    public static Result pack(PackRequest request, Consumer<String> info, Consumer<String> warning)
            throws PackException {
        Path packer = PackerTools.prepare(request.tool, request.workDirectory, request.plmpackExecutable,
                System.getProperty("os.name"), System.getProperty("os.arch"));
        return pack(request, packer, info, warning);
    }

    static Result pack(PackRequest request, Path packer, Consumer<String> info, Consumer<String> warning)
            throws PackException {
        // Checked before anything is copied or written: an unset password fails at once.
        List<String> signing = request.sign == null ? null
                : request.sign.packerArguments(request.tool, System::getenv, request.signSkip, warning);
        if (request.jars.isEmpty() || !Files.isRegularFile(request.jars.get(0).file))
            throw new PackException("the project's jar "
                    + (request.jars.isEmpty() ? "" : request.jars.get(0).file + " ")
                    + "does not exist: " + request.tool.pluginName() + " packs it after it is built ("
                    + request.tool.packCommand() + ")");
        if (request.configFile != null) {
            if (!Files.isRegularFile(request.configFile))
                throw new PackException("configFile names " + request.configFile + ", which is not a file");
        } else if (request.mainClass == null) {
            checkMainClass(request);
        }
        Path exe = request.outputDirectory.resolve(request.outputName);
        try {
            Files.createDirectories(request.outputDirectory);
        } catch (IOException e) {
            throw new PackException("cannot create " + request.outputDirectory + ": " + e.getMessage(), e);
        }
        // Embedded jars leave no lib/ beside the executable: an old one would only mislead.
        if (request.embedJars) removeJars(request.outputDirectory.resolve(LIB));
        Path libBase = request.embedJars ? request.workDirectory : request.outputDirectory;
        List<String> entries = copyJars(request.jars, libBase.resolve(LIB));

        List<String> command = new ArrayList<>();
        command.add(packer.toString());
        command.add("build");
        Path toml = null;
        TomlWriter.Toml written = null;
        if (request.configFile != null) {
            command.add(request.configFile.toString());
            // The jars in the build tool's order, the project's jar first: on the
            // class path beside the executable, or inside it after the file's own.
            for (String entry : entries) {
                command.add(request.embedJars ? "--embed-jar" : "--class-path-jar");
                command.add(libBase.resolve(entry).toString());
            }
            // The version block's texts the file does not give come from the project.
            addVersionDefault(command, "file_version", TomlWriter.versionNumbers(request.projectVersion));
            addVersionDefault(command, "product_name", request.name);
            addVersionDefault(command, "company", request.organization);
            addVersionDefault(command, "description", request.description);
        } else {
            toml = request.workDirectory.resolve(request.artifactId + ".toml");
            String outputFromToml = request.workDirectory.relativize(exe).toString().replace('\\', '/');
            written = TomlWriter.write(request, entries, pluginVersion(),
                    "plmpack build " + toml.getFileName() + " -o " + outputFromToml);
            write(toml, written.text);
            command.add(toml.toString());
        }
        command.add("-o");
        command.add(exe.toString());
        if (signing != null) command.addAll(signing);

        Output output = run(command, request.workDirectory);
        for (String line : output.stdout) info.accept(line);
        if (output.exitCode != 0)
            throw new PackException(refusal(output, toml, written));
        for (String line : output.stderr) warning.accept(line);
        return new Result(exe, toml, signing != null);
    }

    private static void addVersionDefault(List<String> command, String key, String value) {
        if (value == null || value.trim().isEmpty()) return;
        command.add("--version-default");
        command.add(key + "=" + value.trim().replaceAll("\\s+", " "));
    }

    // Without a main class the packer takes the project jar's Main-Class;
    // when it has none, say so in the build tool's terms rather than the TOML's.
    private static void checkMainClass(PackRequest request) throws PackException {
        Path jar = request.jars.get(0).file;
        String mainClass;
        try (JarFile file = new JarFile(jar.toFile())) {
            Manifest manifest = file.getManifest();
            mainClass = manifest == null ? null : manifest.getMainAttributes().getValue(Attributes.Name.MAIN_CLASS);
        } catch (IOException e) {
            throw new PackException("cannot read the project's jar " + jar + ": " + e.getMessage(), e);
        }
        if (mainClass == null || mainClass.trim().isEmpty())
            throw new PackException("no main class: the manifest of " + jar.getFileName() + " names no Main-Class; set "
                    + request.tool.assignment("mainClass", "com.example.Main") + ", or name it in the jar's manifest");
    }

    private static void removeJars(Path lib) throws PackException {
        if (!Files.isDirectory(lib)) return;
        try {
            try (DirectoryStream<Path> old = Files.newDirectoryStream(lib, "*.jar")) {
                for (Path p : old) Files.delete(p);
            }
            try (DirectoryStream<Path> left = Files.newDirectoryStream(lib)) {
                if (!left.iterator().hasNext()) Files.delete(lib);
            }
        } catch (IOException e) {
            throw new PackException("cannot remove the jars of " + lib + ": " + e, e);
        }
    }

    /**
     * Copies the jars into {@code lib} (emptied of earlier jars first) and
     * returns their names as "lib/NAME" in order; a file name already taken gets
     * the jar's group in front.
     */
    static List<String> copyJars(List<PackRequest.Jar> jars, Path lib) throws PackException {
        try {
            Files.createDirectories(lib);
            try (DirectoryStream<Path> old = Files.newDirectoryStream(lib, "*.jar")) {
                for (Path p : old) Files.delete(p);
            }
            List<String> names = libNames(jars);
            List<String> entries = new ArrayList<>();
            for (int i = 0; i < jars.size(); i++) {
                Files.copy(jars.get(i).file, lib.resolve(names.get(i)), StandardCopyOption.REPLACE_EXISTING);
                entries.add(LIB + "/" + names.get(i));
            }
            return entries;
        } catch (IOException e) {
            throw new PackException("cannot fill " + lib + ": " + e, e);
        }
    }

    /** The names of the jars in lib/: their file names, with the group in front where a name repeats. */
    public static List<String> libNames(List<PackRequest.Jar> jars) {
        Set<String> taken = new HashSet<>();
        List<String> names = new ArrayList<>();
        for (PackRequest.Jar jar : jars) {
            String name = jar.file.getFileName().toString();
            if (!taken.add(name)) {
                name = jar.groupId + "-" + name;
                for (int n = 2; !taken.add(name); n++) name = jar.groupId + "-" + n + "-" + jar.file.getFileName();
            }
            names.add(name);
        }
        return names;
    }

    /**
     * The packer's messages, each line of the generated file that one names
     * shown below it with the setting that wrote it.
     */
    static String refusal(Output output, Path toml, TomlWriter.Toml written) {
        StringBuilder message = new StringBuilder("plmpack refused to pack the application:");
        List<String> lines = output.stderr.isEmpty() ? output.stdout : output.stderr;
        if (lines.isEmpty()) message.append(" it ended with exit code ").append(output.exitCode);
        for (String line : lines) {
            message.append('\n').append(line);
            Matcher m = LINE.matcher(line);
            if (written != null && m.find() && line.contains(toml.toString())) {
                int number = Integer.parseInt(m.group(1));
                message.append("\n  line ").append(number).append(": ").append(written.line(number));
                String origin = written.origin(number);
                if (origin != null) message.append("\n  written from ").append(origin);
            }
        }
        return message.toString();
    }

    /** What a packer run printed. */
    static final class Output {
        final int exitCode;
        final List<String> stdout;
        final List<String> stderr;

        Output(int exitCode, List<String> stdout, List<String> stderr) {
            this.exitCode = exitCode;
            this.stdout = stdout;
            this.stderr = stderr;
        }
    }

    private static Output run(List<String> command, Path directory) throws PackException {
        try {
            Process process = new ProcessBuilder(command).directory(directory.toFile()).start();
            process.getOutputStream().close();
            ByteArrayOutputStream err = new ByteArrayOutputStream();
            Thread errReader = new Thread(() -> copy(process.getErrorStream(), err));
            errReader.start();
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            copy(process.getInputStream(), out);
            int exitCode = process.waitFor();
            errReader.join();
            return new Output(exitCode, lines(out), lines(err));
        } catch (IOException | UncheckedIOException e) {
            throw new PackException("cannot run " + command.get(0) + ": " + e.getMessage(), e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new PackException("interrupted while " + command.get(0) + " ran", e);
        }
    }

    private static void copy(InputStream in, ByteArrayOutputStream out) {
        try {
            byte[] buffer = new byte[8192];
            for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    private static List<String> lines(ByteArrayOutputStream bytes) {
        List<String> lines = new ArrayList<>();
        for (String line : new String(bytes.toByteArray(), StandardCharsets.UTF_8).split("\r?\n"))
            if (!line.isEmpty()) lines.add(line);
        return lines;
    }

    private static void write(Path file, String text) throws PackException {
        try {
            Files.createDirectories(file.getParent());
            Files.write(file, text.getBytes(StandardCharsets.UTF_8));
        } catch (IOException e) {
            throw new PackException("cannot write " + file + ": " + e.getMessage(), e);
        }
    }

    /** The plugin's own version, as its build wrote it. */
    public static String pluginVersion() {
        Properties p = new Properties();
        try (InputStream in = Packer.class.getResourceAsStream("plugin.properties")) {
            if (in != null) p.load(in);
        } catch (IOException e) {
            // Without the file the header just says "unknown".
        }
        return p.getProperty("version", "unknown");
    }
}
