package io.pluma.gradle;

import groovy.lang.MissingPropertyException;
import io.pluma.pack.PackRequest;
import io.pluma.pack.Parameters;
import io.pluma.pack.SearchEntry;
import java.io.File;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import org.gradle.api.Action;
import org.gradle.api.GradleException;
import org.gradle.api.tasks.Input;
import org.gradle.api.tasks.InputFile;
import org.gradle.api.tasks.Internal;
import org.gradle.api.tasks.Nested;
import org.gradle.api.tasks.Optional;
import org.gradle.api.tasks.PathSensitive;
import org.gradle.api.tasks.PathSensitivity;

/**
 * {@code pluma { … }}: the Maven plugin's parameters under the same names,
 * each an input of {@code plumaExe}. A setting left unset is not written,
 * so the packer's default applies.
 */
public class PlumaExtension {
    /** Every setting a build script may write, for the message about one it may not. */
    static final List<String> SETTINGS = Arrays.asList("mainClass", "kind", "name", "vmOptions", "arguments",
            "workingDirectory", "vmoptionsFile", "singleInstance", "service", "minVersion", "maxVersion", "search", "jdkRequired",
            "allowPrerelease", "downloadUrl", "icon", "splash", "executionLevel", "dpiAware", "company", "description",
            "outputDirectory", "outputName", "configFile", "embedJars", "skip", "plmpackExecutable", "sign");

    private String mainClass;
    private String kind;
    private String name;
    private List<String> vmOptions = new ArrayList<>();
    private List<String> arguments = new ArrayList<>();
    private String workingDirectory;
    private Boolean vmoptionsFile;
    private Boolean singleInstance;
    private ServiceBlock service;
    private String minVersion;
    private String maxVersion;
    private List<Object> search = new ArrayList<>();
    private Boolean jdkRequired;
    private Boolean allowPrerelease;
    private String downloadUrl;
    private File icon;
    private File splash;
    private String executionLevel;
    private String dpiAware;
    private String company;
    private String description;
    private File outputDirectory;
    private String outputName;
    private File configFile;
    private boolean embedJars;
    private boolean skip;
    private File plmpackExecutable;
    private PlumaSign sign;
    private boolean signSkip;

    /** The defaults that come from the project, for the settings the build script left unset. */
    void fillDefaults(String projectName, File buildDir) {
        if (name == null) name = projectName;
        if (outputName == null) outputName = projectName + ".exe";
        if (outputDirectory == null) outputDirectory = new File(buildDir, "pluma");
    }

    /** The settings as the core takes them. */
    void fill(PackRequest r) {
        r.mainClass = mainClass;
        r.kind = kind;
        r.name = name;
        r.vmOptions = new ArrayList<>(vmOptions);
        r.arguments = new ArrayList<>(arguments);
        r.workingDirectory = workingDirectory;
        r.vmoptionsFile = vmoptionsFile;
        r.singleInstance = singleInstance;
        r.service = service;
        r.minVersion = minVersion;
        r.maxVersion = maxVersion;
        r.search = searchEntries(search);
        r.jdkRequired = jdkRequired;
        r.allowPrerelease = allowPrerelease;
        r.downloadUrl = downloadUrl;
        r.icon = icon == null ? null : icon.toPath();
        r.splash = splash == null ? null : splash.toPath();
        r.executionLevel = executionLevel;
        r.dpiAware = dpiAware;
        if (company != null) r.organization = company;
        if (description != null) r.description = description;
        r.outputDirectory = outputDirectory.toPath();
        r.outputName = outputName;
        r.configFile = configFile == null ? null : configFile.toPath();
        r.embedJars = embedJars;
        r.plmpackExecutable = plmpackExecutable == null ? null : plmpackExecutable.toPath();
        r.sign = sign == null ? null : sign.request();
        r.signSkip = signSkip;
    }

    // 'registry', [bundled: 'jre'], [folder: 'C:\\Java'], [env: 'JAVA_HOME'].
    private static List<SearchEntry> searchEntries(List<Object> search) {
        List<SearchEntry> entries = new ArrayList<>();
        for (Object item : search) {
            if (item instanceof Map && ((Map<?, ?>) item).size() == 1) {
                Map.Entry<?, ?> e = ((Map<?, ?>) item).entrySet().iterator().next();
                String kind = String.valueOf(e.getKey());
                if (!kind.equals("bundled") && !kind.equals("folder") && !kind.equals("env"))
                    throw new GradleException("pluma { search } entry " + item + ": the key is bundled, folder or env");
                entries.add(SearchEntry.of(kind, String.valueOf(e.getValue())));
            } else if (item instanceof CharSequence) {
                entries.add(SearchEntry.of(item.toString(), null));
            } else {
                throw new GradleException("pluma { search } entry " + item + " is neither a word ('registry') nor "
                        + "one of [bundled: 'jre'], [folder: 'C:\\\\Java'], [env: 'JAVA_HOME']");
            }
        }
        return entries;
    }

    /** Gradle calls this for a setting the extension does not have: name the nearest one. */
    public void propertyMissing(String property, Object value) {
        throw new GradleException(unknown(property));
    }

    /**
     * Reading a name the extension does not have: left to Groovy, which then
     * asks the build script, so that {@code file('app.ico')} inside
     * {@code pluma { }} and its blocks still reaches the project.
     */
    public Object propertyMissing(String property) {
        throw new MissingPropertyException(property, PlumaExtension.class);
    }

    static String unknown(String property) {
        String nearest = Parameters.nearest(property, SETTINGS);
        return "pluma { " + property + " } is not a setting of the pluma plugin"
                + (nearest == null ? "" : "; did you mean " + nearest + "?")
                + " (every setting: docs/gradle.md)";
    }

    @Input @Optional public String getMainClass() { return mainClass; }
    public void setMainClass(String v) { mainClass = v; }
    @Input @Optional public String getKind() { return kind; }
    public void setKind(String v) { kind = v; }
    @Input @Optional public String getName() { return name; }
    public void setName(String v) { name = v; }
    @Input public List<String> getVmOptions() { return vmOptions; }
    public void setVmOptions(List<String> v) { vmOptions = strings(v); }
    @Input public List<String> getArguments() { return arguments; }
    public void setArguments(List<String> v) { arguments = strings(v); }
    @Input @Optional public String getWorkingDirectory() { return workingDirectory; }
    public void setWorkingDirectory(String v) { workingDirectory = v; }
    @Input @Optional public Boolean getVmoptionsFile() { return vmoptionsFile; }
    public void setVmoptionsFile(Boolean v) { vmoptionsFile = v; }
    @Input @Optional public Boolean getSingleInstance() { return singleInstance; }
    public void setSingleInstance(Boolean v) { singleInstance = v; }
    /** The [service] table, for kind = 'service'; none until the build script configures it. */
    @Nested @Optional public ServiceBlock getService() { return service; }
    public void service(Action<? super ServiceBlock> configure) {
        if (service == null) service = new ServiceBlock();
        configure.execute(service);
    }
    @Input @Optional public String getMinVersion() { return minVersion; }
    public void setMinVersion(String v) { minVersion = v; }
    @Input @Optional public String getMaxVersion() { return maxVersion; }
    public void setMaxVersion(String v) { maxVersion = v; }
    /** Words and one-key maps, kept as text so that the input compares by value. */
    @Input public List<String> getSearch() {
        List<String> texts = new ArrayList<>();
        for (Object item : search) texts.add(String.valueOf(item));
        return texts;
    }
    public void setSearch(List<Object> v) { search = new ArrayList<>(v); }
    @Input @Optional public Boolean getJdkRequired() { return jdkRequired; }
    public void setJdkRequired(Boolean v) { jdkRequired = v; }
    @Input @Optional public Boolean getAllowPrerelease() { return allowPrerelease; }
    public void setAllowPrerelease(Boolean v) { allowPrerelease = v; }
    @Input @Optional public String getDownloadUrl() { return downloadUrl; }
    public void setDownloadUrl(String v) { downloadUrl = v; }
    @InputFile @Optional @PathSensitive(PathSensitivity.NONE) public File getIcon() { return icon; }
    public void setIcon(File v) { icon = v; }
    @InputFile @Optional @PathSensitive(PathSensitivity.NONE) public File getSplash() { return splash; }
    public void setSplash(File v) { splash = v; }
    @Input @Optional public String getExecutionLevel() { return executionLevel; }
    public void setExecutionLevel(String v) { executionLevel = v; }
    @Input @Optional public String getDpiAware() { return dpiAware; }
    public void setDpiAware(Object v) { dpiAware = v == null ? null : v.toString(); }
    @Input @Optional public String getCompany() { return company; }
    public void setCompany(String v) { company = v; }
    @Input @Optional public String getDescription() { return description; }
    public void setDescription(String v) { description = v; }
    /** An output of the task, declared there. */
    @Internal public File getOutputDirectory() { return outputDirectory; }
    public void setOutputDirectory(File v) { outputDirectory = v; }
    @Input @Optional public String getOutputName() { return outputName; }
    public void setOutputName(String v) { outputName = v; }
    @InputFile @Optional @PathSensitive(PathSensitivity.NONE) public File getConfigFile() { return configFile; }
    public void setConfigFile(File v) { configFile = v; }
    @Input public boolean isEmbedJars() { return embedJars; }
    public void setEmbedJars(boolean v) { embedJars = v; }
    @Input public boolean isSkip() { return skip; }
    public void setSkip(boolean v) { skip = v; }
    @InputFile @Optional @PathSensitive(PathSensitivity.NONE) public File getPlmpackExecutable() { return plmpackExecutable; }
    public void setPlmpackExecutable(File v) { plmpackExecutable = v; }

    /** {@code sign { pkcs12 = file(…); passwordEnv = 'NAME'; timestamp 'http://…' }}: signs the executable. */
    public void sign(Action<? super PlumaSign> action) {
        if (sign == null) sign = new PlumaSign();
        action.execute(sign);
    }
    @Nested @Optional public PlumaSign getSign() { return sign; }
    /** {@code -Ppluma.sign.skip=true}: with sign { } and its password variable unset, build unsigned with a warning. */
    @Input public boolean isSignSkip() { return signSkip; }
    void setSignSkip(boolean v) { signSkip = v; }

    // GStrings and numbers become plain texts.
    private static List<String> strings(List<?> values) {
        List<String> texts = new ArrayList<>();
        for (Object v : values) texts.add(String.valueOf(v));
        return texts;
    }
}
