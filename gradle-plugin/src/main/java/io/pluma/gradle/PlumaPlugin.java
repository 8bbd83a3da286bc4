package io.pluma.gradle;

import io.pluma.pack.SignRequest;
import org.gradle.api.Plugin;
import org.gradle.api.Project;
import org.gradle.api.Task;
import org.gradle.api.plugins.JavaPlugin;

/**
 * {@code apply plugin: 'io.pluma.exe'}: the extension {@code pluma { … }} and
 * the task {@code plumaExe}, which packs the project's jar and its runtime
 * class path into {@code build/pluma/<project.name>.exe} with the jars in
 * {@code lib/} beside it.
 */
public class PlumaPlugin implements Plugin<Project> {
    @Override
    public void apply(Project project) {
        project.getPluginManager().apply(JavaPlugin.class);
        PlumaExtension settings = project.getExtensions().create("pluma", PlumaExtension.class);
        PlumaExeTask task = project.getTasks().create("plumaExe", PlumaExeTask.class);
        task.setGroup("build");
        task.setDescription("Packs the jar and its runtime class path into a launcher executable for Windows.");
        Task jar = project.getTasks().getByName(JavaPlugin.JAR_TASK_NAME);
        task.dependsOn(jar);
        task.setSettings(settings);
        task.setJar(jar.getOutputs().getFiles());
        task.setClasspath(project.getConfigurations().getByName("runtimeClasspath"));
        // The build script sets the version and the settings after the plugin
        // is applied; the task copies what it needs here, so that it touches
        // no Project while it runs.
        project.afterEvaluate(p -> {
            settings.fillDefaults(p.getName(), p.getBuildDir());
            // pluma { skip = true } is read once the script has run: the task is then SKIPPED.
            if (settings.isSkip()) task.setEnabled(false);
            Object skip = p.hasProperty(SignRequest.SKIP_PROPERTY) ? p.property(SignRequest.SKIP_PROPERTY)
                    : System.getProperty(SignRequest.SKIP_PROPERTY);
            settings.setSignSkip(skip != null && Boolean.parseBoolean(skip.toString()));
            task.setProjectFacts(p.getGroup().toString(), p.getName(), p.getVersion().toString(), p.getDescription());
        });
    }
}
