package io.pluma.gradle;

import io.pluma.pack.BuildTool;
import io.pluma.pack.PackRequest;

/** The core's messages in a build script's terms: "pluma { kind }". */
final class GradleTerms implements BuildTool {
    @Override
    public String pluginName() {
        return "pluma-gradle-plugin";
    }

    @Override
    public String toolName() {
        return "Gradle";
    }

    @Override
    public String projectFile(PackRequest project) {
        return "the Gradle project " + project.artifactId + " " + project.projectVersion;
    }

    @Override
    public String setting(String name) {
        int dot = name.indexOf('.');
        if (dot < 0) return "pluma { " + name + " }";
        return "pluma { " + name.substring(0, dot) + " { " + name.substring(dot + 1) + " } }";
    }

    @Override
    public String assignment(String name, String value) {
        return "pluma { " + name + " = '" + value + "' }";
    }

    @Override
    public String projectValue(String fact) {
        // Gradle has no organization: the company is a setting of its own.
        return fact.equals("organization") ? "pluma { company }" : "project." + fact;
    }

    @Override
    public String packCommand() {
        return "gradle plumaExe";
    }

    @Override
    public String trueProperty(String name) {
        return "-P" + name + "=true";
    }
}
