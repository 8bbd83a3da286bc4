package io.pluma.maven;

import io.pluma.pack.PackException;
import io.pluma.pack.PackRequest;
import io.pluma.pack.Packer;
import io.pluma.pack.Parameters;
import io.pluma.pack.SearchEntry;
import io.pluma.pack.ServiceSettings;
import io.pluma.pack.TomlWriter;
import java.io.File;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import org.apache.maven.artifact.Artifact;
import org.apache.maven.model.Plugin;
import org.apache.maven.model.PluginExecution;
import org.apache.maven.plugin.AbstractMojo;
import org.apache.maven.plugin.MojoExecution;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.Component;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;
import org.apache.maven.plugins.annotations.ResolutionScope;
import org.apache.maven.project.MavenProject;
import org.apache.maven.project.MavenProjectHelper;
import org.codehaus.plexus.util.xml.Xpp3Dom;

/**
 * Packs the project's jar and its runtime dependencies into a launcher
 * executable, {@code target/<artifactId>/<artifactId>.exe} with the jars in
 * {@code lib/} beside it, and attaches it to the project (type {@code exe}).
 * The parameters mirror the keys of the packer's {@code [application]},
 * {@code [java]} and {@code [resources]} tables (docs/packer.md); those not
 * set keep the packer's defaults.
 */
@Mojo(name = "exe", defaultPhase = LifecyclePhase.PACKAGE, requiresDependencyResolution = ResolutionScope.RUNTIME,
      threadSafe = true)
public class ExeMojo extends AbstractMojo {
    @Parameter(defaultValue = "${project}", readonly = true, required = true)
    private MavenProject project;

    @Component
    private MavenProjectHelper projectHelper;

    @Parameter(defaultValue = "${mojoExecution}", readonly = true, required = true)
    private MojoExecution mojoExecution;

    /** The class whose main starts the application; by default Main-Class of the project jar's manifest. */
    @Parameter(property = "pluma.mainClass")
    private String mainClass;

    /** "gui" (the default) or "console". */
    @Parameter(property = "pluma.kind")
    private String kind;

    /** The application's name: its dialogs' title, the version block's product name. */
    @Parameter(property = "pluma.name", defaultValue = "${project.name}")
    private String name;

    /** JVM options, one item each. */
    @Parameter
    private List<String> vmOptions;

    /** Arguments put before the command line's arguments of main, one item each. */
    @Parameter
    private List<String> arguments;

    /** The application's current directory, relative to the executable. */
    @Parameter(property = "pluma.workingDirectory")
    private String workingDirectory;

    /** Read NAME.vmoptions beside NAME.exe. */
    @Parameter(property = "pluma.vmoptionsFile")
    private Boolean vmoptionsFile;

    /** A second start hands its arguments to the running instance. */
    @Parameter(property = "pluma.singleInstance")
    private Boolean singleInstance;

    /** The [service] table for kind "service": {@code <name>}, {@code <displayName>}, {@code <description>}, {@code <start>}, {@code <account>}, {@code <stopMethod>}, {@code <stopTimeout>}, {@code <dependencies>}, {@code <restartCount>}, {@code <restartDelay>}, {@code <restartReset>}. */
    @Parameter
    private ServiceSettings service;

    /** The oldest Java accepted ("11", "17.0.2", "8"). */
    @Parameter(property = "pluma.minVersion")
    private String minVersion;

    /** The newest Java accepted, as a prefix ("21"). */
    @Parameter(property = "pluma.maxVersion")
    private String maxVersion;

    /** Where to look for Java, in order: entries {@code <bundled>jre</bundled>}, {@code <folder>..</folder>}, {@code <env>JAVA_HOME</env>}, {@code vendors}, {@code registry}, {@code path}. */
    @Parameter
    private List<SearchEntry> search;

    /** Accept only a JDK. */
    @Parameter(property = "pluma.jdkRequired")
    private Boolean jdkRequired;

    /** Accept early-access and release-candidate runtimes. */
    @Parameter(property = "pluma.allowPrerelease")
    private Boolean allowPrerelease;

    /** A page the "no Java found" message offers to open (http or https). */
    @Parameter(property = "pluma.downloadUrl")
    private String downloadUrl;

    /** The executable's icon (.ico). */
    @Parameter(property = "pluma.icon")
    private File icon;

    /** A splash image (PNG, GIF or JPEG); it switches the splash screen on. */
    @Parameter(property = "pluma.splash")
    private File splash;

    /** "asInvoker", "highestAvailable" or "requireAdministrator". */
    @Parameter(property = "pluma.executionLevel")
    private String executionLevel;

    /** "false", "true" (system) or "permonitorv2". */
    @Parameter(property = "pluma.dpiAware")
    private String dpiAware;

    /** The folder of the executable and its lib/. */
    @Parameter(property = "pluma.outputDirectory", defaultValue = "${project.build.directory}/${project.artifactId}")
    private File outputDirectory;

    /** The executable's file name. */
    @Parameter(property = "pluma.outputName", defaultValue = "${project.artifactId}.exe")
    private String outputName;

    /** A TOML file used as it is: the plugin adds only the class path (the jars of lib/) and the output. */
    @Parameter(property = "pluma.configFile")
    private File configFile;

    /** The jars go inside the executable instead of lib/. */
    @Parameter(property = "pluma.embedJars", defaultValue = "false")
    private boolean embedJars;

    /** Skips the goal. */
    @Parameter(property = "pluma.skip", defaultValue = "false")
    private boolean skip;

    /** A plmpack built for this system, for systems the plugin carries none for; the stubs and runtime/ lie beside it. */
    @Parameter(property = "pluma.plmpackExecutable")
    private File plmpackExecutable;

    /**
     * Signs the executable (Authenticode, docs/signing.md):
     * {@code <sign><pkcs12>..</pkcs12><passwordEnv>NAME</passwordEnv><timestamp>http://..</timestamp></sign>},
     * or {@code <cert>} and {@code <key>} (PEM) instead of {@code <pkcs12>}.
     */
    @Parameter
    private Sign sign;

    /** With {@code <sign>}: build unsigned, with a warning, when the password variable is not set (otherwise the build fails). */
    @Parameter(property = "pluma.sign.skip", defaultValue = "false")
    private boolean signSkip;

    /** The generated TOML file and the extracted packer. */
    @Parameter(defaultValue = "${project.build.directory}/pluma", readonly = true)
    private File workDirectory;

    @Override
    public void execute() throws MojoFailureException {
        if (skip) {
            getLog().info("pluma: skipped (pluma.skip)");
            return;
        }
        warnUnknown();
        PackRequest request = request();
        if (request.configFile != null) warnIgnored();
        else if (TomlWriter.versionNumbers(request.projectVersion) == null)
            getLog().warn("pluma: project.version " + request.projectVersion
                    + " does not start with a number: the version block gets the packer's default version, 1.0");
        try {
            Packer.Result result = Packer.pack(request, getLog()::info, getLog()::warn);
            if (result.toml != null) getLog().info("pluma: configuration " + result.toml);
            getLog().info("pluma: packed " + result.executable);
            if (result.signed) getLog().info("pluma: signed " + result.executable);
            projectHelper.attachArtifact(project, "exe", result.executable.toFile());
        } catch (PackException e) {
            throw new MojoFailureException(e.getMessage(), e);
        }
    }

    private PackRequest request() {
        PackRequest r = new PackRequest();
        r.tool = new MavenTerms();
        r.groupId = project.getGroupId();
        r.artifactId = project.getArtifactId();
        r.projectVersion = project.getVersion();
        r.organization = project.getOrganization() == null ? null : project.getOrganization().getName();
        r.description = project.getDescription();
        File jar = project.getArtifact().getFile();
        r.jars.add(new PackRequest.Jar(jar == null ? new File(project.getBuild().getDirectory(),
                project.getBuild().getFinalName() + ".jar").toPath() : jar.toPath(), project.getGroupId()));
        for (Artifact a : project.getArtifacts()) {
            if (!a.getArtifactHandler().isAddedToClasspath() || a.getFile() == null) continue;
            if (!Artifact.SCOPE_COMPILE.equals(a.getScope()) && !Artifact.SCOPE_RUNTIME.equals(a.getScope())) continue;
            r.jars.add(new PackRequest.Jar(a.getFile().toPath(), a.getGroupId()));
        }
        r.name = name;
        r.mainClass = mainClass;
        r.kind = kind;
        if (vmOptions != null) r.vmOptions = vmOptions;
        if (arguments != null) r.arguments = arguments;
        r.workingDirectory = workingDirectory;
        r.vmoptionsFile = vmoptionsFile;
        r.singleInstance = singleInstance;
        r.service = service;
        r.minVersion = minVersion;
        r.maxVersion = maxVersion;
        if (search != null) r.search = search;
        r.jdkRequired = jdkRequired;
        r.allowPrerelease = allowPrerelease;
        r.downloadUrl = downloadUrl;
        r.icon = path(icon);
        r.splash = path(splash);
        r.executionLevel = executionLevel;
        r.dpiAware = dpiAware;
        r.embedJars = embedJars;
        r.configFile = path(configFile);
        r.outputDirectory = outputDirectory.toPath();
        r.outputName = outputName;
        r.workDirectory = workDirectory.toPath();
        r.plmpackExecutable = path(plmpackExecutable);
        r.sign = sign == null ? null : sign.request();
        r.signSkip = signSkip;
        return r;
    }

    // With a configFile the file says everything else; a parameter set beside it would be lost silently.
    private void warnIgnored() {
        Object[][] settings = {{"mainClass", mainClass}, {"kind", kind}, {"vmOptions", vmOptions},
            {"arguments", arguments}, {"workingDirectory", workingDirectory}, {"vmoptionsFile", vmoptionsFile},
            {"singleInstance", singleInstance}, {"service", service}, {"minVersion", minVersion}, {"maxVersion", maxVersion},
            {"search", search}, {"jdkRequired", jdkRequired}, {"allowPrerelease", allowPrerelease},
            {"downloadUrl", downloadUrl}, {"icon", icon}, {"splash", splash}, {"executionLevel", executionLevel},
            {"dpiAware", dpiAware}};
        List<String> ignored = new ArrayList<>();
        for (Object[] s : settings)
            if (s[1] != null && !(s[1] instanceof List && ((List<?>) s[1]).isEmpty())) ignored.add((String) s[0]);
        if (!ignored.isEmpty())
            getLog().warn("pluma: configFile " + configFile + " is used as it is; these parameters are ignored: "
                    + String.join(", ", ignored));
    }

    // Maven hands the goal only the parameters it knows and drops the rest
    // without a word (<knd>console</knd> gave a GUI executable): read what the
    // POM wrote for this plugin and this execution, and name the slip.
    private void warnUnknown() {
        Set<String> known = new TreeSet<>();
        for (org.apache.maven.plugin.descriptor.Parameter p : mojoExecution.getMojoDescriptor().getParameters()) {
            known.add(p.getName());
            if (p.getAlias() != null) known.add(p.getAlias());
        }
        Set<String> written = new LinkedHashSet<>();
        Plugin plugin = project.getPlugin(mojoExecution.getGroupId() + ":" + mojoExecution.getArtifactId());
        if (plugin != null) {
            addChildren(plugin.getConfiguration(), written);
            for (PluginExecution execution : plugin.getExecutions())
                if (execution.getId().equals(mojoExecution.getExecutionId()))
                    addChildren(execution.getConfiguration(), written);
        }
        for (String name : written) {
            if (known.contains(name)) continue;
            String nearest = Parameters.nearest(name, known);
            getLog().warn("pluma: <" + name + "> is not a parameter of pluma:exe and is ignored"
                    + (nearest == null ? "" : "; did you mean <" + nearest + ">?"));
        }
    }

    private static void addChildren(Object configuration, Set<String> names) {
        if (!(configuration instanceof Xpp3Dom)) return;
        for (Xpp3Dom child : ((Xpp3Dom) configuration).getChildren()) names.add(child.getName());
    }

    private static Path path(File file) {
        return file == null ? null : file.toPath();
    }
}
