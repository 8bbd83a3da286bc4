package io.pluma.gradle;

import io.pluma.pack.ServiceSettings;
import java.util.ArrayList;
import java.util.List;
import org.gradle.api.tasks.Input;
import org.gradle.api.tasks.Optional;

/** {@code pluma { service { … } }}: the [service] table, each setting an input of plumaExe. */
public class ServiceBlock extends ServiceSettings {
    @Input @Optional public String getName() { return name; }
    public void setName(String v) { name = v; }
    @Input @Optional public String getDisplayName() { return displayName; }
    public void setDisplayName(String v) { displayName = v; }
    @Input @Optional public String getDescription() { return description; }
    public void setDescription(String v) { description = v; }
    @Input @Optional public String getStart() { return start; }
    public void setStart(String v) { start = v; }
    @Input @Optional public String getAccount() { return account; }
    public void setAccount(String v) { account = v; }
    @Input @Optional public String getStopMethod() { return stopMethod; }
    public void setStopMethod(String v) { stopMethod = v; }
    @Input @Optional public Integer getStopTimeout() { return stopTimeout; }
    public void setStopTimeout(Integer v) { stopTimeout = v; }
    @Input public List<String> getDependencies() { return dependencies; }
    public void setDependencies(List<?> v) {
        dependencies = new ArrayList<>();
        for (Object item : v) dependencies.add(String.valueOf(item));
    }
    @Input @Optional public Integer getRestartCount() { return restartCount; }
    public void setRestartCount(Integer v) { restartCount = v; }
    @Input @Optional public Integer getRestartDelay() { return restartDelay; }
    public void setRestartDelay(Integer v) { restartDelay = v; }
    @Input @Optional public Integer getRestartReset() { return restartReset; }
    public void setRestartReset(Integer v) { restartReset = v; }
}
