package io.pluma.maven;

import io.pluma.pack.SignRequest;
import java.io.File;
import java.util.List;

/**
 * The {@code <sign>} block: {@code <pkcs12>} with {@code <passwordEnv>}, or
 * {@code <cert>} with {@code <key>} (PEM); {@code <timestamp>} and
 * {@code <timestamps>} name RFC 3161 time-stamp servers, tried in order.
 * The password is read from the environment variable by the packer, never
 * from the POM.
 */
public class Sign {
    private File pkcs12;
    private File cert;
    private File key;
    private String passwordEnv;
    private String timestamp;
    private List<String> timestamps;

    SignRequest request() {
        SignRequest r = new SignRequest();
        r.pkcs12 = pkcs12 == null ? null : pkcs12.toPath();
        r.cert = cert == null ? null : cert.toPath();
        r.key = key == null ? null : key.toPath();
        r.passwordEnv = passwordEnv;
        if (timestamp != null) r.timestamps.add(timestamp);
        if (timestamps != null) r.timestamps.addAll(timestamps);
        return r;
    }
}
