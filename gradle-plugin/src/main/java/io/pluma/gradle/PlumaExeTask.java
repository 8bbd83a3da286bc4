package io.pluma.gradle;

import io.pluma.pack.PackException;
import io.pluma.pack.PackRequest;
import io.pluma.pack.Packer;
import java.io.File;
import org.gradle.api.DefaultTask;
import org.gradle.api.GradleException;
import org.gradle.api.file.FileCollection;
import org.gradle.api.tasks.Classpath;
import org.gradle.api.tasks.Input;
import org.gradle.api.tasks.Nested;
import org.gradle.api.tasks.Optional;
import org.gradle.api.tasks.OutputDirectory;
import org.gradle.api.tasks.TaskAction;

/**
 * Packs the project's jar and its runtime class path, in Gradle's order, into
 * {@code build/pluma/<project.name>.exe} with the jars in {@code lib/} beside
 * it. Everything it reads is a declared input, so a second run with nothing
 * changed is up to date; it touches no Project while it runs.
 */
public class PlumaExeTask extends DefaultTask {
    private PlumaExtension settings;
    private FileCollection jar;
    private FileCollection classpath;
    private String projectGroup;
    private String projectName;
    private String projectVersion;
    private String projectDescription;

    @TaskAction
    public void pack() {
        PackRequest r = new PackRequest();
        r.tool = new GradleTerms();
        r.groupId = projectGroup;
        r.artifactId = projectName;
        r.projectVersion = projectVersion;
        r.description = projectDescription;
        for (File f : jar) r.jars.add(new PackRequest.Jar(f.toPath(), projectGroup));
        // Gradle gives no group for a file of the class path; the folder
        // above it tells two jars of one name apart.
        for (File f : classpath)
            if (f.isFile()) r.jars.add(new PackRequest.Jar(f.toPath(), f.getParentFile().getName()));
        settings.fill(r);
        r.workDirectory = getTemporaryDir().toPath();
        try {
            Packer.Result result = Packer.pack(r, getLogger()::info, getLogger()::warn);
            if (result.toml != null) getLogger().info("pluma: configuration " + result.toml);
            getLogger().lifecycle("pluma: packed " + result.executable);
            if (result.signed) getLogger().lifecycle("pluma: signed " + result.executable);
        } catch (PackException e) {
            throw new GradleException(e.getMessage(), e);
        }
    }

    /** The settings of {@code pluma { … }}. */
    @Nested
    public PlumaExtension getSettings() {
        return settings;
    }

    public void setSettings(PlumaExtension settings) {
        this.settings = settings;
    }

    /** The project's jar, the jar task's output. */
    @Classpath
    public FileCollection getJar() {
        return jar;
    }

    public void setJar(FileCollection jar) {
        this.jar = jar;
    }

    /** The runtime class path, in Gradle's order. */
    @Classpath
    public FileCollection getClasspath() {
        return classpath;
    }

    public void setClasspath(FileCollection classpath) {
        this.classpath = classpath;
    }

    /** The folder of the executable and its lib/. */
    @OutputDirectory
    public File getOutputDirectory() {
        return settings.getOutputDirectory();
    }

    void setProjectFacts(String group, String name, String version, String description) {
        projectGroup = group;
        projectName = name;
        projectVersion = version;
        projectDescription = description;
    }

    @Input @Optional public String getProjectGroup() { return projectGroup; }
    @Input public String getProjectName() { return projectName; }
    @Input @Optional public String getProjectVersion() { return projectVersion; }
    @Input @Optional public String getProjectDescription() { return projectDescription; }
}
