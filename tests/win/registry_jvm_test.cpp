// The registry sources of runtimes: JavaSoft keys, the located-runtime cache
// of user and machine, previous installations, and the choice between them.
#include <cstdio>

#include "base/config_store.h"
#include "format/config_keys.h"
#include "jvm/registry_jvm.h"
#include "jvm_test_support.h"

namespace {

const char kJre[] = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const char kJdk[] = "SOFTWARE\\JavaSoft\\Java Development Kit";
const char kLocated[] = "SOFTWARE\\orvelcraft\\pluma\\locatedjvms\\";
const char kInstallations[] = "SOFTWARE\\orvelcraft\\tarnwheel\\installations";

std::string slashed(const std::wstring& path) {
    std::string text = narrow(path);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

class RegistryJvm : public JvmTest {
protected:
    // A runtime home below the install directory whose java.exe reports this version.
    std::wstring runtime(const std::wstring& name, const std::string& version, bool jdk = false) {
        JavaHomeLayout layout;
        layout.errorLines = {"java version \"" + version + "\""};
        layout.privateJre = jdk;
        layout.toolsJar = jdk;
        dir.makeJavaHome(name, layout);
        return dir.file(name);
    }
    std::string exeOf(const std::wstring& home, bool jdk = false) {
        return lowerNarrow(home + (jdk ? L"\\jre\\bin\\java.exe" : L"\\bin\\java.exe"));
    }
    size_t runsOf(const std::wstring& name, bool jdk = false) {
        return dir.javaRuns(name + (jdk ? L"\\jre\\bin" : L"\\bin")).size();
    }
    void javaSoft(const char* key, const std::string& name, const std::wstring& home) {
        setRegistryString(HKEY_LOCAL_MACHINE, std::string(key) + "\\" + name, "JavaHome", narrow(home));
    }
    void located(HKEY root, const std::wstring& exe) { createRegistryKey(root, kLocated + slashed(exe)); }

    std::string path;
    std::string version;
};

TEST_F(RegistryJvm, ReadRegistryString) {
    const std::string key = "SOFTWARE\\orvelcraft\\test";
    setRegistryString(HKEY_CURRENT_USER, key, "text", "1.8");
    setRegistryValue(HKEY_CURRENT_USER, key, "unterminated", REG_SZ, std::string(100, '7'));
    setRegistryValue(HKEY_CURRENT_USER, key, "binary", REG_BINARY, std::string("11.0.2\0xyz", 10));
    struct {
        const char* name;
        size_t maxBytes;
        bool read;
        std::string value;
    } cases[] = {
        {"text", 100, true, "1.8"},
        {"text", 4, true, "1.8"},
        {"text", 3, false, ""},  // the terminating zero does not fit
        {"unterminated", 100, true, std::string(100, '7')},
        {"unterminated", 99, false, ""},
        {"binary", 100, true, "11.0.2"},  // the type is not tested
        {"missing", 100, false, ""},
    };
    for (const auto& c : cases) {
        std::string value;
        EXPECT_EQ(readRegistryString(HKEY_CURRENT_USER, key, c.name, value, c.maxBytes), c.read)
            << c.name << " " << c.maxBytes;
        if (c.read) EXPECT_EQ(value, c.value) << c.name;
    }
    std::string value;
    EXPECT_FALSE(readRegistryString(HKEY_CURRENT_USER, key + "\\none", "text", value, 100));
}

TEST_F(RegistryJvm, CurrentVersionOfJdkAndJre) {
    struct Case {
        const char* name;
        const char* jdkCurrent;  // null: no value
        const char* jreCurrent;
        const char* jdkRequired;
        const char* chosen;      // "jdk", "jre" or null
    } cases[] = {
        {"equal versions choose the JRE", "1.8", "1.8", "0", "jre"},
        {"JDK alone", "1.8", nullptr, "0", "jdk"},
        {"newer JDK", "11", "1.8", "0", "jdk"},
        {"newer JRE", "1.8", "11", "0", "jre"},
        {"JDK below the minimum", "1.6", "1.8", "0", "jre"},
        {"JRE above the maximum", "1.8", "12", "0", "jdk"},
        {"JDK required skips the JRE", "1.8", "11", "1", "jdk"},
        {"neither in range", "1.6", "12", "0", nullptr},
    };
    const std::wstring jdk = runtime(L"jdk", "1.8.0_151", true);
    const std::wstring jre = runtime(L"jre", "1.8.0_151");
    for (const auto& v : {"1.6", "1.8", "11", "12"}) {
        javaSoft(kJdk, v, jdk);
        javaSoft(kJre, v, jre);
    }
    for (const Case& c : cases) {
        if (c.jdkCurrent) setRegistryString(HKEY_LOCAL_MACHINE, kJdk, "CurrentVersion", c.jdkCurrent);
        if (c.jreCurrent) setRegistryString(HKEY_LOCAL_MACHINE, kJre, "CurrentVersion", c.jreCurrent);
        configValues[ConfigKey::jdk_required] = c.jdkRequired;
        path.clear();
        bool found = checkJavaSoftCurrentVersion(path, version, versionOf("1.7"), versionOf("11"));
        EXPECT_EQ(found, c.chosen != nullptr) << c.name;
        if (c.chosen) EXPECT_EQ(path, std::string(c.chosen) == "jdk" ? exeOf(jdk, true) : exeOf(jre)) << c.name;
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kJdk, "CurrentVersion");
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kJre, "CurrentVersion");
    }
}

// Names are sorted as text and tried from the last: 1.8.0_91 before 1.8.0_151, 9 before 10.
TEST_F(RegistryJvm, SubkeysInTextualOrder) {
    javaSoft(kJre, "1.8.0_151", runtime(L"u151", "1.8.0_151"));
    javaSoft(kJre, "1.8.0_91", runtime(L"u91", "1.8.0_91"));
    ASSERT_TRUE(checkJavaSoftSubkeys(path, version, versionOf("1.7"), {}, kJre));
    EXPECT_EQ(version, "1.8.0_91");
    EXPECT_EQ(runsOf(L"u151"), 0u);

    javaSoft(kJdk, "10", runtime(L"v10", "10.0.2"));
    javaSoft(kJdk, "9", runtime(L"v9", "9.0.4"));
    ASSERT_TRUE(checkJavaSoftSubkeys(path, version, versionOf("1.7"), {}, kJdk));
    EXPECT_EQ(version, "9.0.4");
    EXPECT_EQ(path, exeOf(dir.file(L"v9")));
}

TEST_F(RegistryJvm, SubkeyNamesAreTestedLenientlyVersionsStrictly) {
    // 1.6 is below the minimum: not even opened, although its runtime would pass.
    javaSoft(kJre, "1.6", runtime(L"named16", "1.7.0_80"));
    EXPECT_FALSE(checkJavaSoftSubkeys(path, version, versionOf("1.7"), {}, kJre));
    EXPECT_EQ(runsOf(L"named16"), 0u);

    // 1.7 passes a minimum of 1.7.0_40 as a family; its runtime then meets the strict test.
    javaSoft(kJdk, "1.7", runtime(L"old17", "1.7.0_10"));
    EXPECT_FALSE(checkJavaSoftSubkeys(path, version, versionOf("1.7.0_40"), {}, kJdk));
    EXPECT_EQ(runsOf(L"old17"), 1u);
    javaSoft(kJdk, "1.7", runtime(L"new17", "1.7.0_80"));
    EXPECT_TRUE(checkJavaSoftSubkeys(path, version, versionOf("1.7.0_40"), {}, kJdk));
    EXPECT_EQ(version, "1.7.0_80");
}

TEST_F(RegistryJvm, SubkeysGoOnPastRefusedRuntimes) {
    javaSoft(kJre, "1.8.0_20", runtime(L"good", "1.8.0_20"));
    javaSoft(kJre, "1.8.0_30", runtime(L"beta", "1.8.0_30-ea"));  // a pre-release: refused here
    createRegistryKey(HKEY_LOCAL_MACHINE, std::string(kJre) + "\\1.8.0_40");  // no JavaHome
    ASSERT_TRUE(checkJavaSoftSubkeys(path, version, {}, {}, kJre));
    EXPECT_EQ(version, "1.8.0_20");
    EXPECT_EQ(runsOf(L"beta"), 1u);
}

TEST_F(RegistryJvm, JavaSoftOrderOfKeys) {
    javaSoft(kJre, "1.8.0_20", runtime(L"jre", "1.8.0_20"));
    javaSoft(kJdk, "1.8.0_10", runtime(L"jdk", "1.8.0_10", true));
    ASSERT_TRUE(findJavaSoftJvm(path, version, {}, {}));
    EXPECT_EQ(path, exeOf(dir.file(L"jre")));

    configValues[ConfigKey::jdk_required] = "1";
    ASSERT_TRUE(findJavaSoftJvm(path, version, {}, {}));
    EXPECT_EQ(path, exeOf(dir.file(L"jdk"), true));

    // The current version comes first when it names a runtime that passes.
    configValues[ConfigKey::jdk_required] = "0";
    setRegistryString(HKEY_LOCAL_MACHINE, kJdk, "CurrentVersion", "1.8.0_10");
    ASSERT_TRUE(findJavaSoftJvm(path, version, {}, {}));
    EXPECT_EQ(path, exeOf(dir.file(L"jdk"), true));
}

TEST_F(RegistryJvm, LocatedRuntimesNewestWinsMachineOnTies) {
    runtime(L"user", "1.8.0_151");
    const std::string m = exeOf(runtime(L"machine", "1.8.0_151"));
    const std::string n = exeOf(runtime(L"newer", "1.8.0_161"));
    located(HKEY_CURRENT_USER, dir.file(L"user\\bin\\java.exe"));
    located(HKEY_LOCAL_MACHINE, dir.file(L"machine\\bin\\java.exe"));
    ASSERT_TRUE(findLocatedJvm(path, version, {}, {}, true));
    EXPECT_EQ(path, m);

    located(HKEY_CURRENT_USER, dir.file(L"newer\\bin\\java.exe"));
    ASSERT_TRUE(findLocatedJvm(path, version, {}, {}, true));
    EXPECT_EQ(path, n);
    EXPECT_EQ(version, "1.8.0_161");
    // The user scan alone: the newest of its entries.
    ASSERT_TRUE(scanLocatedJvms(HKEY_CURRENT_USER, path, version, {}, {}, true));
    EXPECT_EQ(path, n);
    EXPECT_FALSE(scanLocatedJvms(HKEY_CURRENT_USER, path, version, versionOf("9"), {}, true));
    EXPECT_EQ(version, "");
}

TEST_F(RegistryJvm, LocatedRuntimesOfEqualVersionKeepTheFirstEnumerated) {
    runtime(L"a", "1.8.0_151");
    runtime(L"b", "1.8.0_151");
    located(HKEY_CURRENT_USER, dir.file(L"a\\bin\\java.exe"));
    located(HKEY_CURRENT_USER, dir.file(L"b\\bin\\java.exe"));
    ASSERT_TRUE(scanLocatedJvms(HKEY_CURRENT_USER, path, version, {}, {}, true));
    EXPECT_EQ(path, exeOf(dir.file(L"a")));
}

TEST_F(RegistryJvm, BundledOnlyConsidersTwlJres) {
    javaSoft(kJre, "11", runtime(L"javasoft", "11.0.2"));
    const std::wstring outside = dir.file(L"other\\bin\\java.exe");
    const std::wstring inside = dir.file(L"twl_jres\\jre8\\bin\\java.exe");
    runtime(L"other", "11.0.1");
    runtime(L"twl_jres\\jre8", "1.8.0_151");
    located(HKEY_CURRENT_USER, outside);
    located(HKEY_LOCAL_MACHINE, inside);

    configValues[ConfigKey::bundled_jres_only] = "1";
    LogCapture log;
    ASSERT_TRUE(findRegistryJvm(path, version, {}, {}));
    EXPECT_EQ(path, lowerNarrow(inside));
    EXPECT_EQ(runsOf(L"javasoft"), 0u);
    EXPECT_EQ(runsOf(L"other"), 0u);
    EXPECT_FALSE(contains(log.lines(), "found sun " + exeOf(dir.file(L"javasoft")) + " 11.0.2"));
    EXPECT_TRUE(contains(log.lines(), "found located " + lowerNarrow(inside) + " 1.8.0_151"));

    configValues[ConfigKey::bundled_jres_only] = "0";
    ASSERT_TRUE(findRegistryJvm(path, version, {}, {}));
    EXPECT_EQ(version, "11.0.2");  // JavaSoft's 11.0.2 is newer than the located 11.0.1
}

TEST_F(RegistryJvm, ChoiceBetweenJavaSoftAndLocated) {
    struct Case {
        const char* name;
        const char* javaSoftVersion;  // null: none registered
        const char* locatedVersion;
        const char* chosen;  // "javasoft", "located" or null
    } cases[] = {
        {"equal versions: located", "1.8.0_151", "1.8.0_151", "located"},
        {"newer JavaSoft", "11.0.2", "1.8.0_151", "javasoft"},
        {"newer located", "1.8.0_151", "11.0.2", "located"},
        {"JavaSoft only", "1.8.0_151", nullptr, "javasoft"},
        {"located only", nullptr, "1.8.0_151", "located"},
        {"neither", nullptr, nullptr, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        deleteRegistryTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
        deleteRegistryTree(HKEY_CURRENT_USER, kLocated);
        const std::wstring js = L"js" + std::to_wstring(n), lo = L"lo" + std::to_wstring(n);
        ++n;
        std::vector<std::string> expectedLog;
        if (c.javaSoftVersion) {
            javaSoft(kJre, c.javaSoftVersion, runtime(js, c.javaSoftVersion));
            expectedLog.push_back("found sun " + exeOf(dir.file(js)) + " " + c.javaSoftVersion);
        }
        if (c.locatedVersion) {
            runtime(lo, c.locatedVersion);
            located(HKEY_CURRENT_USER, dir.file(lo + L"\\bin\\java.exe"));
            expectedLog.push_back("found located " + exeOf(dir.file(lo)) + " " + c.locatedVersion);
        }
        path = "untouched";
        LogCapture log;
        bool found = findRegistryJvm(path, version, versionOf("1.7"), {});
        EXPECT_EQ(found, c.chosen != nullptr) << c.name;
        if (c.chosen) {
            const bool javaSoftChosen = std::string(c.chosen) == "javasoft";
            EXPECT_EQ(path, exeOf(dir.file(javaSoftChosen ? js : lo))) << c.name;
            EXPECT_EQ(version, javaSoftChosen ? c.javaSoftVersion : c.locatedVersion) << c.name;
        } else {
            EXPECT_EQ(path, "untouched");
        }
        std::vector<std::string> foundLines;
        for (const std::string& line : log.lines()) {
            if (line.rfind("found ", 0) == 0) foundLines.push_back(line);
        }
        EXPECT_EQ(foundLines, expectedLog) << c.name;
    }
}

std::string pointerText(HKEY root) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(root)));
    return text;
}

TEST_F(RegistryJvm, InstallationsGoOnToTheNextDirectory) {
    configValues[ConfigKey::app_id] = "1234-5678";
    const std::wstring first = dir.file(L"first"), second = dir.file(L"second");
    runtime(L"first\\jre", "1.6.0_45");
    runtime(L"second\\jre", "1.8.0_151");
    const std::string list = ";" + narrow(first) + ";;" + narrow(second) + ";";
    setRegistryString(HKEY_LOCAL_MACHINE, kInstallations, "1234-5678", list);

    LogCapture log;
    ASSERT_TRUE(findPreviousInstallationJre(HKEY_LOCAL_MACHINE, path, version, versionOf("1.7"), {}));
    EXPECT_EQ(path, exeOf(second + L"\\jre"));
    EXPECT_EQ(version, "1.8.0_151");
    const std::string firstExe = narrow(first) + "\\jre\\bin\\java.exe";
    const std::string secondExe = narrow(second) + "\\jre\\bin\\java.exe";
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"checking app id 1234-5678 (0, " + pointerText(HKEY_LOCAL_MACHINE) + ")",
                                        "found installations: " + list,
                                        "checkJavaExe (" + firstExe + ", [out], 2, 0, 0)",
                                        "file exists",
                                        "Exit Code 0",
                                        "Java version: 1.6.0_45",
                                        "got version from execution 1.6.0_45",
                                        "checkJavaExe returning 0",
                                        "java version did not match in " + narrow(first) + "\\jre",
                                        "checkJavaExe (" + secondExe + ", [out], 2, 0, 0)",
                                        "file exists",
                                        "Exit Code 0",
                                        "Java version: 1.8.0_151",
                                        "got version from execution 1.8.0_151",
                                        "checkJavaExe returning 1"}));
    EXPECT_FALSE(findPreviousInstallationJre(HKEY_CURRENT_USER, path, version, versionOf("1.7"), {}));
}

TEST_F(RegistryJvm, InstallationFailuresAndTheirLogLines) {
    const std::string cu = pointerText(HKEY_CURRENT_USER);
    struct Case {
        const char* name;
        const char* appId;
        const char* valueName;  // null: no installations key at all
        const char* value;
        std::vector<std::string> log;
    } cases[] = {
        {"empty app id", "", "", "c:\\x", {"checking app id  (0, " + cu + ")", "checking app id  (256, " + cu + ")"}},
        {"no installations key", "app", nullptr, nullptr,
         {"checking app id app (0, " + cu + ")", "could not open installation node 2",
          "checking app id app (256, " + cu + ")", "could not open installation node 2"}},
        {"no value for the id", "app", "other", "c:\\x",
         {"checking app id app (0, " + cu + ")", "could not query value node 2",
          "checking app id app (256, " + cu + ")", "could not query value node 2"}},
        {"empty value", "app", "app", "",
         {"checking app id app (0, " + cu + ")", "could not query value node 0",
          "checking app id app (256, " + cu + ")", "could not query value node 0"}},
    };
    for (const Case& c : cases) {
        deleteRegistryTree(HKEY_CURRENT_USER, kInstallations);
        if (c.valueName) setRegistryString(HKEY_CURRENT_USER, kInstallations, c.valueName, c.value);
        configValues[ConfigKey::app_id] = c.appId;
        LogCapture log;
        EXPECT_FALSE(findPreviousInstallationJre(HKEY_CURRENT_USER, path, version, {}, {})) << c.name;
        EXPECT_EQ(log.lines(), c.log) << c.name;
    }
}

TEST_F(RegistryJvm, InstallationWithoutTheRequiredJdk) {
    configValues[ConfigKey::app_id] = "app";
    configValues[ConfigKey::jdk_required] = "1";
    runtime(L"inst\\jre", "1.8.0_151");
    setRegistryString(HKEY_CURRENT_USER, kInstallations, "app", narrow(dir.file(L"inst")));
    LogCapture log;
    EXPECT_FALSE(checkInstallations(HKEY_CURRENT_USER, 0, path, version, {}, {}));
    EXPECT_TRUE(contains(log.lines(), "did not find java in " + narrow(dir.file(L"inst")) + "\\jre"));
    EXPECT_EQ(runsOf(L"inst\\jre"), 0u);
}

}  // namespace
