package io.pluma.pack;

import java.util.ArrayList;
import java.util.List;

/**
 * The {@code [service]} table, for {@code kind = "service"}: each field the
 * key of the same meaning (docs/packer.md); one left null is not written.
 * The build tools fill the public fields by name.
 */
public class ServiceSettings {
    public String name;
    public String displayName;
    public String description;
    /** "auto", "delayed", "manual" or "disabled". */
    public String start;
    public String account;
    /** "com.acme.Main.stop": a static method the service manager's stop calls. */
    public String stopMethod;
    public Integer stopTimeout;
    public List<String> dependencies = new ArrayList<>();
    /** restart_on_failure's count; with it, its delay and reset in seconds. */
    public Integer restartCount;
    public Integer restartDelay;
    public Integer restartReset;
}
