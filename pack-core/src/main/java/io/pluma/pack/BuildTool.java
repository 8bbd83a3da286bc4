package io.pluma.pack;

/**
 * How a build tool names what the user wrote, so that the core's messages
 * and the generated file's comments speak in the user's terms: "the parameter
 * &lt;kind&gt;" in a POM, "pluma { kind }" in a build script.
 */
public interface BuildTool {
    /** The plugin's artifact, "pluma-maven-plugin". */
    String pluginName();

    /** The tool, "Maven". */
    String toolName();

    /** Where the project's facts come from, "the POM of g:a:v". */
    String projectFile(PackRequest project);

    /**
     * The setting {@code name} (the plugin's parameter name; "service.name" for one inside a block) as a
     * line's origin, "the parameter &lt;kind&gt;".
     */
    String setting(String name);

    /** The setting {@code name} written with {@code value}, "&lt;mainClass&gt;com.example.Main&lt;/mainClass&gt;". */
    String assignment(String name, String value);

    /**
     * A fact of the project as a line's origin: {@code "version"},
     * {@code "organization"} or {@code "description"}, "the POM's project.version".
     */
    String projectValue(String fact);

    /** The command that builds the project's jar and packs it, "mvn package". */
    String packCommand();

    /** The command line's way to set the property {@code name} to true, "-Dpluma.sign.skip=true". */
    default String trueProperty(String name) {
        return "-D" + name + "=true";
    }
}
