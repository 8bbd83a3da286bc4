package io.pluma.pack;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Everything a pack needs, as plain values: facts of the project and the
 * settings of the structured TOML tables. A setting left null is not written,
 * so the packer's default applies. Nothing here knows Maven.
 */
public final class PackRequest {
    /** A jar of the application: its file and the group it comes from (which tells two equal file names apart). */
    public static final class Jar {
        public final Path file;
        public final String groupId;

        public Jar(Path file, String groupId) {
            this.file = file;
            this.groupId = groupId;
        }
    }

    /** The build tool whose terms the messages use. */
    public BuildTool tool;

    // The project.
    public String groupId;
    public String artifactId;
    public String projectVersion;
    /** The version block's company; null leaves it out. */
    public String organization;
    /** The version block's description; null: the application's name. */
    public String description;
    /** The project's jar first, then its runtime dependencies in dependency order. */
    public List<Jar> jars = new ArrayList<>();

    // [application]
    public String name;
    public String mainClass;
    public String kind;
    public List<String> vmOptions = new ArrayList<>();
    public List<String> arguments = new ArrayList<>();
    public String workingDirectory;
    public Boolean vmoptionsFile;
    public Boolean singleInstance;

    // [service]; null: none.
    public ServiceSettings service;

    // [java]
    public String minVersion;
    public String maxVersion;
    public List<SearchEntry> search = new ArrayList<>();
    public Boolean jdkRequired;
    public Boolean allowPrerelease;
    public String downloadUrl;

    // [resources]
    public Path icon;
    public Path splash;
    public String executionLevel;
    /** "true", "false" or "permonitorv2". */
    public String dpiAware;

    // How and where to pack.
    /** The jars inside the executable instead of in lib/ beside it. */
    public boolean embedJars;
    /** A TOML file used as it is; the plugin adds only the class path and the output. */
    public Path configFile;
    /** The folder of the executable (and of lib/). */
    public Path outputDirectory;
    /** The executable's file name. */
    public String outputName;
    /** The plugin's own folder: the generated TOML, the extracted packer. */
    public Path workDirectory;
    /** A packer built for this system, used instead of the one the plugin carries. */
    public Path plmpackExecutable;

    // Signing.
    /** How to sign the executable; null: unsigned. */
    public SignRequest sign;
    /** Build unsigned, with a warning, when the password variable of {@link #sign} is not set. */
    public boolean signSkip;
}
