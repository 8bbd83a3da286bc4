package io.pluma.pack;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;

class SignRequestTest {
    private static final Map<String, String> SET = Collections.singletonMap("SIGN_PW", "secret");
    private static final Map<String, String> UNSET = Collections.emptyMap();
    private static final BuildTool TOOL = new TestTool();

    private static SignRequest pkcs12(String... timestamps) {
        SignRequest r = new SignRequest();
        r.pkcs12 = Paths.get("/keys/cs.p12");
        r.passwordEnv = "SIGN_PW";
        r.timestamps.addAll(Arrays.asList(timestamps));
        return r;
    }

    @Test
    void thePackerGetsTheFileTheVariableNameAndTheServersInOrderButNeverThePassword() throws PackException {
        List<String> warnings = new ArrayList<>();
        List<String> args = pkcs12("http://a.example/", " ", "http://b.example/tsa")
                .packerArguments(TOOL, SET::get, false, warnings::add);
        assertEquals(Arrays.asList("--sign", "--pkcs12", Paths.get("/keys/cs.p12").toString(), "--password-env",
                "SIGN_PW", "--timestamp", "http://a.example/", "--timestamp", "http://b.example/tsa"), args);
        assertTrue(warnings.isEmpty());
        assertTrue(!args.contains("secret"));
    }

    @Test
    void aPemCertificateWithItsKeyNeedsNoPassword() throws PackException {
        SignRequest r = new SignRequest();
        r.cert = Paths.get("cs.crt");
        r.key = Paths.get("cs.key");
        assertEquals(Arrays.asList("--sign", "--cert", "cs.crt", "--key", "cs.key"),
                r.packerArguments(TOOL, UNSET::get, false, w -> {}));
    }

    @Test
    void anUnsetPasswordVariableSkipsSigningOnlyWithTheSkipProperty() throws PackException {
        List<String> warnings = new ArrayList<>();
        assertNull(pkcs12().packerArguments(TOOL, UNSET::get, true, warnings::add));
        assertEquals(Collections.singletonList("pluma: the executable is NOT signed: the password variable SIGN_PW "
                + "is not set and pluma.sign.skip is true"), warnings);
        PackException e = assertThrows(PackException.class,
                () -> pkcs12().packerArguments(TOOL, UNSET::get, false, warnings::add));
        assertEquals("the password variable SIGN_PW of setting sign is not set: set it, or give -Dpluma.sign.skip=true "
                + "to build the executable unsigned", e.getMessage());
        // With the variable set, the skip property changes nothing.
        assertEquals("--sign", pkcs12().packerArguments(TOOL, SET::get, true, warnings::add).get(0));
    }

    @Test
    void aBlockWithoutOneKindOfKeyIsRefused() {
        SignRequest none = new SignRequest();
        SignRequest both = pkcs12();
        both.cert = Paths.get("cs.crt");
        SignRequest keyOnly = new SignRequest();
        keyOnly.key = Paths.get("cs.key");
        SignRequest certOnly = new SignRequest();
        certOnly.cert = Paths.get("cs.crt");
        Object[][] cases = {
            {none, "setting sign needs either pkcs12 or cert with key"},
            {both, "setting sign needs either pkcs12 or cert with key"},
            {keyOnly, "setting sign needs cert beside key"},
            {certOnly, "setting sign needs key beside cert"},
        };
        for (Object[] c : cases) {
            PackException e = assertThrows(PackException.class,
                    () -> ((SignRequest) c[0]).packerArguments(TOOL, SET::get, true, w -> {}));
            assertEquals(c[1], e.getMessage());
        }
    }
}
