package io.pluma.maven;

import io.pluma.pack.BuildTool;
import io.pluma.pack.PackRequest;

/** The core's messages in a POM's terms: "the parameter &lt;kind&gt;". */
final class MavenTerms implements BuildTool {
    @Override
    public String pluginName() {
        return "pluma-maven-plugin";
    }

    @Override
    public String toolName() {
        return "Maven";
    }

    @Override
    public String projectFile(PackRequest project) {
        return "the POM of " + project.groupId + ":" + project.artifactId + ":" + project.projectVersion;
    }

    @Override
    public String setting(String name) {
        return "the parameter <" + name.replace(".", "><") + ">";
    }

    @Override
    public String assignment(String name, String value) {
        return "<" + name + ">" + value + "</" + name + ">";
    }

    @Override
    public String projectValue(String fact) {
        return "the POM's project." + (fact.equals("organization") ? "organization.name" : fact);
    }

    @Override
    public String packCommand() {
        return "mvn package";
    }
}
