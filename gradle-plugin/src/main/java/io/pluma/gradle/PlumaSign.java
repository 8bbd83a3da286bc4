package io.pluma.gradle;

import io.pluma.pack.SignRequest;
import java.io.File;
import java.util.ArrayList;
import java.util.List;
import org.gradle.api.tasks.Input;
import org.gradle.api.tasks.InputFile;
import org.gradle.api.tasks.Optional;
import org.gradle.api.tasks.PathSensitive;
import org.gradle.api.tasks.PathSensitivity;

/**
 * {@code pluma { sign { … } }}: {@code pkcs12} with {@code passwordEnv}, or
 * {@code cert} with {@code key} (PEM); {@code timestamp} (may be given more
 * than once) names RFC 3161 time-stamp servers, tried in order. The password
 * is read from the environment variable by the packer, never from the build
 * script; whether it is set is an input, so that a build skipped unsigned is
 * not up to date once the variable is there.
 */
public class PlumaSign {
    private File pkcs12;
    private File cert;
    private File key;
    private String passwordEnv;
    private final List<String> timestamps = new ArrayList<>();

    SignRequest request() {
        SignRequest r = new SignRequest();
        r.pkcs12 = pkcs12 == null ? null : pkcs12.toPath();
        r.cert = cert == null ? null : cert.toPath();
        r.key = key == null ? null : key.toPath();
        r.passwordEnv = passwordEnv;
        r.timestamps.addAll(timestamps);
        return r;
    }

    @InputFile @Optional @PathSensitive(PathSensitivity.NONE) public File getPkcs12() { return pkcs12; }
    public void setPkcs12(File v) { pkcs12 = v; }
    @InputFile @Optional @PathSensitive(PathSensitivity.NONE) public File getCert() { return cert; }
    public void setCert(File v) { cert = v; }
    @InputFile @Optional @PathSensitive(PathSensitivity.NONE) public File getKey() { return key; }
    public void setKey(File v) { key = v; }
    @Input @Optional public String getPasswordEnv() { return passwordEnv; }
    public void setPasswordEnv(String v) { passwordEnv = v; }
    @Input public List<String> getTimestamps() { return timestamps; }
    public void setTimestamps(List<?> v) {
        timestamps.clear();
        for (Object url : v) timestamps.add(String.valueOf(url));
    }
    /** {@code timestamp 'http://…'}: one more server, after those given before. */
    public void timestamp(Object url) { timestamps.add(String.valueOf(url)); }
    public void setTimestamp(Object url) { timestamp(url); }
    @Input public boolean isPasswordSet() { return passwordEnv == null || System.getenv(passwordEnv) != null; }
}
