// The installed runtimes of current vendors: their registry keys in both
// roots and their folders, one candidate per home, the JDK rule, the version
// from the release file before any java.exe run, and the order of trial.
#include "base/config_store.h"
#include "base/elevation.h"
#include "format/config_keys.h"
#include "jvm/jvm_search.h"
#include "jvm/vendor_jvm.h"
#include "jvm/version_cache.h"
#include "jvm_test_support.h"
#include "support/vendor_keys.h"

namespace {

// An environment variable set for one test and restored afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::wstring& value) : name_(name) {
        char old[MAX_PATH];
        const DWORD n = GetEnvironmentVariableA(name, old, MAX_PATH);
        had_ = n > 0 && n < MAX_PATH;
        if (had_) old_.assign(old, n);
        SetEnvironmentVariableA(name, narrow(value).c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

std::string releaseFile(const std::string& version) {
    return "IMPLEMENTOR=\"Test\"\nJAVA_VERSION=\"" + version + "\"\nOS_NAME=\"Windows\"\n";
}

class VendorJvm : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        for (const wchar_t* folder : {L"pf", L"local", L"profile", L"roaming"}) dir.makeDir(folder);
    }

    // A home whose java.exe reports version; release is the text of its
    // release file (null: none). Returns the home as the search names it.
    std::string home(const std::wstring& relative, const std::string& version, const char* release,
                     bool jdk = true) {
        JavaHomeLayout layout;
        layout.errorLines = {"openjdk version \"" + version + "\" 2025-01-21"};
        layout.javac = jdk;
        if (release) layout.release = release;
        dir.makeJavaHome(relative, layout);
        return lowerNarrow(dir.file(relative));
    }
    size_t runsOf(const std::wstring& relative) { return dir.javaRuns(relative + L"\\bin").size(); }
    void key(HKEY root, const std::string& path, const char* value, const std::string& home) {
        ASSERT_TRUE(writeVendorKey(root, path, value, home)) << path;
    }

    std::vector<std::string> found(const char* min, const char* max) {
        std::vector<std::string> homes;
        std::vector<RuntimeCandidate> candidates;
        for (const RuntimeCandidate* c : findVendorJvms(candidates, versionOf(min), versionOf(max))) {
            homes.push_back(c->home);
            EXPECT_EQ(c->javaExe, c->home + "\\bin\\java.exe") << c->home;
        }
        return homes;
    }

    ScopedVariable programFiles{"ProgramFiles", dir.file(L"pf")};
    ScopedVariable localAppData{"LOCALAPPDATA", dir.file(L"local")};
    ScopedVariable userProfile{"USERPROFILE", dir.file(L"profile")};
};

std::vector<std::string> candidateLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.rfind("Candidate ", 0) == 0) out.push_back(line);
    }
    return out;
}

// One runtime of each vendor, in the registry and in the folders, with the
// cases that must not be taken among them.
TEST_F(VendorJvm, EveryVendorNewestFirstTiesByVendor) {
    const std::string temurin = home(L"reg\\temurin17", "17.0.2", releaseFile("17.0.2").c_str());
    const std::string microsoft = home(L"reg\\ms21", "21.0.5", releaseFile("21.0.5").c_str());
    const std::string zulu = home(L"reg\\zulu11", "11.0.23", nullptr);
    const std::string liberica = home(L"reg\\liberica17", "17.0.2", "JAVA_VERSION=17.0.2\r\n");
    const std::string semeru = home(L"reg\\semeru17", "17.0.2", "  JAVA_VERSION = '17.0.2'\n");
    const std::string oracle = home(L"reg\\oracle8", "1.8.0_392", releaseFile("1.8.0_392").c_str());
    const std::string newer = home(L"user\\temurin25", "25.0.1", releaseFile("25.0.1").c_str());
    const std::string missing = lowerNarrow(dir.file(L"reg\\removed"));
    const std::string old = home(L"pf\\Java\\jdk1.6.0_45", "1.6.0_45", releaseFile("1.6.0_45").c_str());
    const std::string corretto = home(L"pf\\Amazon Corretto\\jdk17.0.2_8", "17.0.2", releaseFile("17.0.2").c_str());
    const std::string perUser =
        home(L"local\\Programs\\Eclipse Adoptium\\jdk-21.0.1.12-hotspot", "21.0.1", releaseFile("21.0.1").c_str());
    dir.makeDirs(L"local\\Programs\\Some Application\\bin");
    const std::string ide = home(L"profile\\.jdks\\corretto-21.0.5", "21.0.5", "JAVA_VERSION=\"21.0.5\n");

    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.2.8\\hotspot\\MSI", "Path", temurin + "\\");
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\JDK\\21.0.5.11\\hotspot\\MSI", "Path", microsoft);
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Azul Systems\\Zulu\\zulu-11", "InstallationPath", zulu);
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\BellSoft\\Liberica\\jdk-17", "InstallationPath", liberica);
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Semeru\\JDK\\17.0.2.8\\openj9\\MSI", "Path", semeru);
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft\\JDK\\1.8.0_392", "JavaHome", oracle);
    // The same home again, as another installer wrote it.
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft\\JDK\\17", "JavaHome", narrow(dir.file(L"REG\\Temurin17")));
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\AdoptOpenJDK\\JDK\\11.0.2.9\\openj9\\MSI", "Path", missing);
    key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Eclipse Foundation\\JDK\\17.0.2\\hotspot\\MSI", "Path", temurin);
    key(HKEY_CURRENT_USER, "SOFTWARE\\Eclipse Adoptium\\JDK\\25.0.1.9\\hotspot\\MSI", "Path", newer);

    LogCapture log;
    EXPECT_EQ(found("1.8", "21"), (std::vector<std::string>{microsoft, ide, perUser, temurin, corretto, liberica,
                                                             semeru, zulu, oracle}));
    // A release file answers without a run; without one, or with one that
    // tells nothing, java.exe runs once.
    for (const wchar_t* quiet : {L"reg\\temurin17", L"reg\\ms21", L"reg\\liberica17", L"reg\\semeru17",
                                 L"reg\\oracle8", L"user\\temurin25", L"pf\\Java\\jdk1.6.0_45",
                                 L"pf\\Amazon Corretto\\jdk17.0.2_8",
                                 L"local\\Programs\\Eclipse Adoptium\\jdk-21.0.1.12-hotspot"}) {
        EXPECT_EQ(runsOf(quiet), 0u) << narrow(quiet);
    }
    EXPECT_EQ(runsOf(L"reg\\zulu11"), 1u);
    EXPECT_EQ(runsOf(L"profile\\.jdks\\corretto-21.0.5"), 1u);

    const std::string hklm = "HKLM\\SOFTWARE\\";
    EXPECT_EQ(candidateLines(log.lines()),
              (std::vector<std::string>{
                  "Candidate " + temurin + " (Eclipse Adoptium, " + hklm +
                      "Eclipse Adoptium\\JDK\\17.0.2.8\\hotspot\\MSI): version 17.0.2, usable",
                  "Candidate " + microsoft + " (Microsoft, " + hklm +
                      "Microsoft\\JDK\\21.0.5.11\\hotspot\\MSI): version 21.0.5, usable",
                  "Candidate " + zulu + " (Azul Zulu, " + hklm + "Azul Systems\\Zulu\\zulu-11): version 11.0.23, usable",
                  "Candidate " + liberica + " (BellSoft Liberica, " + hklm +
                      "BellSoft\\Liberica\\jdk-17): version 17.0.2, usable",
                  "Candidate " + semeru + " (IBM Semeru, " + hklm +
                      "Semeru\\JDK\\17.0.2.8\\openj9\\MSI): version 17.0.2, usable",
                  "Candidate " + oracle + " (Oracle, " + hklm + "JavaSoft\\JDK\\1.8.0_392): version 1.8.0_392, usable",
                  "Candidate " + temurin + " (Oracle, " + hklm + "JavaSoft\\JDK\\17): duplicate",
                  "Candidate " + missing + " (AdoptOpenJDK, " + hklm +
                      "AdoptOpenJDK\\JDK\\11.0.2.9\\openj9\\MSI): version , refused",
                  "Candidate " + temurin + " (Eclipse Foundation, " + hklm +
                      "Eclipse Foundation\\JDK\\17.0.2\\hotspot\\MSI): duplicate",
                  "Candidate " + newer + " (Eclipse Adoptium, HKCU\\SOFTWARE\\Eclipse Adoptium\\JDK\\25.0.1.9\\hotspot\\MSI): "
                      "version 25.0.1, refused",
                  "Candidate " + old + " (Oracle, %ProgramFiles%\\Java\\*): version 1.6.0_45, refused",
                  "Candidate " + corretto + " (Amazon Corretto, %ProgramFiles%\\Amazon Corretto\\*): version 17.0.2, usable",
                  "Candidate " + perUser + " (per user, %LOCALAPPDATA%\\Programs\\*\\*): version 21.0.1, usable",
                  "Candidate " + ide + " (per user, %USERPROFILE%\\.jdks\\*): version 21.0.5, usable",
              }));
    EXPECT_TRUE(contains(log.lines(), "got version from release file 17.0.2"));
}

// With a JDK required: tools.jar as before, or else javac.exe; a runtime
// without either is dropped before anything runs.
TEST_F(VendorJvm, JdkRequiredKeepsOnlyJdks) {
    configValues[ConfigKey::jdk_required] = "1";
    const std::string jdk = home(L"pf\\Eclipse Adoptium\\jdk-17.0.2.8-hotspot", "17.0.2", releaseFile("17.0.2").c_str());
    const std::string jre = home(L"pf\\Eclipse Adoptium\\jre-21.0.5.11-hotspot", "21.0.5",
                                 releaseFile("21.0.5").c_str(), false);
    JavaHomeLayout jdk8;
    jdk8.errorLines = {"openjdk version \"1.8.0_392\""};
    jdk8.privateJre = true;
    jdk8.toolsJar = true;
    dir.makeJavaHome(L"pf\\Java\\jdk1.8.0_392", jdk8);
    LogCapture log;
    std::vector<RuntimeCandidate> candidates;
    std::vector<const RuntimeCandidate*> passed = findVendorJvms(candidates, {}, {});
    ASSERT_EQ(passed.size(), 2u);
    EXPECT_EQ(passed[0]->javaExe, jdk + "\\bin\\java.exe");
    EXPECT_EQ(passed[1]->javaExe, lowerNarrow(dir.file(L"pf\\Java\\jdk1.8.0_392\\jre\\bin\\java.exe")));
    EXPECT_EQ(passed[1]->version, "1.8.0_392");
    EXPECT_TRUE(contains(log.lines(),
                         "Candidate " + jre + " (Eclipse Adoptium, %ProgramFiles%\\Eclipse Adoptium\\*): version , not a JDK"));
    EXPECT_EQ(runsOf(L"pf\\Eclipse Adoptium\\jre-21.0.5.11-hotspot"), 0u);
}

// An early-access build names itself in the release file's runtime version
// only: refused like one that said so when it ran.
TEST_F(VendorJvm, PreReleaseInTheReleaseFileIsRefused) {
    const std::string ea = home(L"profile\\.jdks\\openjdk-23-ea", "23-ea",
                                "JAVA_VERSION=\"23\"\nJAVA_RUNTIME_VERSION=\"23-ea+24-1995\"\n");
    std::vector<RuntimeCandidate> candidates;
    {
        LogCapture log;
        EXPECT_TRUE(findVendorJvms(candidates, {}, {}).empty());
        EXPECT_TRUE(contains(log.lines(), "beta vm not allowed"));
        EXPECT_TRUE(contains(log.lines(), "Candidate " + ea + " (per user, %USERPROFILE%\\.jdks\\*): version 23-ea, refused"));
    }
    configValues[ConfigKey::allow_prerelease] = "1";
    candidates.clear();
    EXPECT_EQ(findVendorJvms(candidates, {}, {}).size(), 1u);
    EXPECT_EQ(runsOf(L"profile\\.jdks\\openjdk-23-ea"), 0u);
}

// The version cache stays in front of the release file.
TEST_F(VendorJvm, CachedVersionComesBeforeTheReleaseFile) {
    const std::string h = home(L"pf\\Zulu\\zulu-17", "17.0.2", releaseFile("17.0.2").c_str());
    const std::string exe = h + "\\bin\\java.exe";
    writeCachedVersion(exe, lastWriteTimeOf(widen(exe)), "17.0.9");
    LogCapture log;
    std::vector<RuntimeCandidate> candidates;
    std::vector<const RuntimeCandidate*> passed = findVendorJvms(candidates, {}, {});
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0]->version, "17.0.9");
    EXPECT_TRUE(contains(log.lines(), "got version from registry 17.0.9"));
    EXPECT_EQ(runsOf(L"pf\\Zulu\\zulu-17"), 0u);
}

// An elevated launcher shares the user's HKCU, profile and environment with
// the user's unelevated programs: none of them may choose its runtime.
TEST_F(VendorJvm, AnElevatedProcessSkipsThePerUserSources) {
    const std::string machine = home(L"pf\\Java\\jdk-17.0.9", "17.0.9", releaseFile("17.0.9").c_str());
    const std::string hkcu = home(L"roaming\\hkcu-planted", "98", releaseFile("98").c_str());
    const std::string programs = home(L"local\\Programs\\notjava", "99", releaseFile("99").c_str());
    const std::string jdks = home(L"profile\\.jdks\\planted", "97", releaseFile("97").c_str());
    key(HKEY_CURRENT_USER, "SOFTWARE\\Eclipse Adoptium\\JDK\\98.0.0.0\\hotspot\\MSI", "Path", hkcu);
    ScopedVariable javaHome{"PLUMA_JAVA_HOME", dir.file(L"roaming\\hkcu-planted")};
    struct Case {
        const char* name;
        bool elevated;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"not elevated: newest first", false, {programs, hkcu, jdks, machine}},
        {"elevated: the machine's only", true, {machine}},
    };
    for (const Case& c : cases) {
        setElevationCheck(c.elevated ? [] { return true; } : [] { return false; });
        LogCapture log;
        EXPECT_EQ(found("1.8", ""), c.found) << c.name;
        std::string path;
        std::string version;
        EXPECT_EQ(checkEnvironmentVariable(path, version, "PLUMA_JAVA_HOME", versionOf("1.8"), versionOf("")),
                  !c.elevated)
            << c.name;
        for (const char* skipped : {"elevated: skipping the vendors' HKCU keys",
                                    "elevated: skipping %LOCALAPPDATA%\\Programs\\*",
                                    "elevated: skipping %USERPROFILE%\\.jdks\\*",
                                    "elevated: skipping the user's PLUMA_JAVA_HOME"}) {
            EXPECT_EQ(contains(log.lines(), skipped), c.elevated) << c.name << ": " << skipped;
        }
    }
    setElevationCheck([] { return false; });  // as main set it
}

}  // namespace
