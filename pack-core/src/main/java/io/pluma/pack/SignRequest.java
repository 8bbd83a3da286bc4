package io.pluma.pack;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;
import java.util.function.Function;

/**
 * How the packed executable is signed: a PKCS#12 file or a PEM certificate
 * with its key, the environment variable that holds the password (the
 * password itself never passes through here), and the time-stamp servers.
 * The build tool only names things in messages; {@link #packerArguments} turns it into
 * the options of {@code plmpack build --sign}.
 */
public final class SignRequest {
    /** The property that builds unsigned when the password variable is not set. */
    public static final String SKIP_PROPERTY = "pluma.sign.skip";

    public Path pkcs12;
    public Path cert;
    public Path key;
    /** The environment variable with the password of the PKCS#12 file or the key; null: no password. */
    public String passwordEnv;
    /** Time-stamp servers (http://), tried in order. */
    public List<String> timestamps = new ArrayList<>();

    /**
     * The packer's signing options, or null when signing is skipped: the
     * password variable is not set in {@code environment} and {@code skipAllowed}
     * (the skip property) is true, which {@code warning} is told. Without that
     * property an unset variable fails the build.
     */
    public List<String> packerArguments(BuildTool tool, Function<String, String> environment, boolean skipAllowed,
            Consumer<String> warning) throws PackException {
        String block = tool.setting("sign");
        if ((pkcs12 == null) == (cert == null && key == null))
            throw new PackException(block + " needs either pkcs12 or cert with key");
        if (pkcs12 == null && (cert == null || key == null))
            throw new PackException(block + " needs " + (cert == null ? "cert beside key" : "key beside cert"));
        if (passwordEnv != null && passwordEnv.isEmpty()) passwordEnv = null;
        if (passwordEnv != null && environment.apply(passwordEnv) == null) {
            if (!skipAllowed)
                throw new PackException("the password variable " + passwordEnv + " of " + block + " is not set: set "
                        + "it, or give " + tool.trueProperty(SKIP_PROPERTY) + " to build the executable unsigned");
            warning.accept("pluma: the executable is NOT signed: the password variable " + passwordEnv
                    + " is not set and " + SKIP_PROPERTY + " is true");
            return null;
        }
        List<String> args = new ArrayList<>();
        args.add("--sign");
        if (pkcs12 != null) {
            args.add("--pkcs12");
            args.add(pkcs12.toString());
        } else {
            args.add("--cert");
            args.add(cert.toString());
            args.add("--key");
            args.add(key.toString());
        }
        if (passwordEnv != null) {
            args.add("--password-env");
            args.add(passwordEnv);
        }
        for (String url : timestamps) {
            if (url == null || url.trim().isEmpty()) continue;
            args.add("--timestamp");
            args.add(url.trim());
        }
        return args;
    }
}
