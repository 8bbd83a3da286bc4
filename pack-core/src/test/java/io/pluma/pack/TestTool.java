package io.pluma.pack;

/** A build tool with terms of its own, so that a test sees which text came from the tool. */
final class TestTool implements BuildTool {
    @Override
    public String pluginName() {
        return "test-plugin";
    }

    @Override
    public String toolName() {
        return "Testtool";
    }

    @Override
    public String projectFile(PackRequest project) {
        return "the test project " + project.artifactId + " " + project.projectVersion;
    }

    @Override
    public String setting(String name) {
        return "setting " + name;
    }

    @Override
    public String assignment(String name, String value) {
        return "set " + name + " to " + value;
    }

    @Override
    public String projectValue(String fact) {
        return "the project's " + fact;
    }

    @Override
    public String packCommand() {
        return "testtool pack";
    }
}
