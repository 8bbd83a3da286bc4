// Start-up figures of the launcher beside an empty GUI program, measured in
// one run: wall time of whole process runs up to JNI_CreateJavaVM (the test
// JVM ends the process there) with a warm and a cold version cache, the
// registry search over 100 located runtimes, and the peak memory at that
// point. Prints figures; it is no test. Usage: bench_startup WORKDIR [RUNS]
// Exit code 0 when every figure was produced, 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "format/config_keys.h"
#include "plmpack/plmpack.h"
#include "support/install_dir.h"
#include "support/jvm_transcript.h"
#include "support/process_runner.h"
#include "support/test_jvm.h"

namespace {

// The test JVM ends the process with this code in JNI_CreateJavaVM: a run that
// ends with it reached the JVM creation, any other code is a failed run.
constexpr int kReachedCreate = 57;
constexpr int kLocatedRuntimes = 100;
constexpr int kMemoryRuns = 5;
constexpr unsigned long kRunTimeoutMs = 60000;
constexpr wchar_t kVersionCacheKey[] = L"SOFTWARE\\orvelcraft\\pluma\\jvms";
constexpr wchar_t kLocatedKey[] = L"SOFTWARE\\orvelcraft\\pluma\\locatedjvms";
constexpr char kScenario[] = "exit-at-create = 57\r\nrecord-memory = true\r\n";

std::string hexCode(unsigned long code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", code);
    return text;
}

// Series of figures with their minimum and median.
struct Series {
    std::vector<double> values;
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double median() const {
        if (values.empty()) return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        size_t mid = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
    }
};

// A failure that ends the benchmark with a clear message.
struct Failure {
    std::string message;
};

bool fail(Failure& failure, const std::string& message) {
    if (failure.message.empty()) failure.message = message;
    return false;
}

bool copyFile(const std::wstring& from, const std::wstring& to, Failure& failure) {
    if (CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
    return fail(failure, "cannot copy " + narrow(from) + " to " + narrow(to) + " (error " +
                             std::to_string(GetLastError()) + ")");
}

bool makeDirs(const std::wstring& path, Failure& failure) {
    for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    }
    CreateDirectoryW(path.c_str(), nullptr);
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    return fail(failure, "cannot create " + narrow(path));
}

size_t lineCount(const std::wstring& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    return size_t(std::count(bytes.begin(), bytes.end(), uint8_t('\n')));
}

// A stand-in Java home at home (trailing backslash): java.exe and javaw.exe
// answering with this version, and the test JVM when withJvm.
bool makeJavaHome(const std::wstring& home, const std::string& version, bool withJvm, Failure& failure) {
    const std::wstring bin = home + L"bin\\";
    const std::wstring standIn = testBinDir() + L"testruntime-java.exe";
    if (!makeDirs(home + L"bin", failure) || !copyFile(standIn, bin + L"java.exe", failure) ||
        !copyFile(standIn, bin + L"javaw.exe", failure)) {
        return false;
    }
    if (!writeBytes(bin + L"testruntime.cfg", "stderr=openjdk version \"" + version + "\" 2025-04-15\r\nexit=0\r\n"))
        return fail(failure, "cannot write the sidecar in " + narrow(bin));
    if (!withJvm) return true;
    TestJvmHome jvm{home};
    if (!jvm.install()) return fail(failure, "cannot install the test JVM in " + narrow(home));
    if (!jvm.writeScenario(kScenario)) return fail(failure, "cannot write the scenario in " + narrow(jvm.dllDir()));
    return true;
}

// The example-like configuration: a GUI program that looks for a runtime of
// at least 1.7 with this search sequence.
bool packLauncher(const std::wstring& exe, const std::string& searchSequence, Failure& failure) {
    plmpack::LauncherConfig config;
    config.set(ConfigKey::app_name, "Bench");
    config.set(ConfigKey::app_type, "1");
    config.set(ConfigKey::main_class, "com.example.bench.Main");
    config.set(ConfigKey::min_java_version, "1.7");
    config.set(ConfigKey::jvm_search_sequence, searchSequence);
    config.set(ConfigKey::install_dir, ".");
    config.set(ConfigKey::working_directory, ".");
    config.set(ConfigKey::native_library_dirs, ".\\.tarnwheel;.\\.tarnwheel\\user");
    config.addDefaultMessages();
    std::vector<uint8_t> image;
    std::string error;
    if (!plmpack::buildExecutable(readBytes(stubPath()), config, image, error) ||
        !plmpack::writeFile(narrow(exe), image, error)) {
        return fail(failure, "packing " + narrow(exe) + " failed: " + error);
    }
    return true;
}

class Runner {
public:
    explicit Runner(const std::wstring& temp) : temp_(temp) {}

    // Runs exe to its end; the wall time in ms, or false when it did not end
    // with the expected code.
    bool run(const std::wstring& exe, const std::wstring& arguments, unsigned long expectedCode, double& ms,
             Failure& failure) const {
        ProcessOptions options;
        options.commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        options.setEnv[L"TMP"] = temp_;
        options.setEnv[L"TEMP"] = temp_;
        options.unsetEnv = {L"TARNWHEEL_LOG", L"PLUMA_LOG", L"PLUMA_JAVA_HOME", L"TARNWHEEL_JAVA_HOME",
                            L"JAVA_HOME", L"JDK_HOME"};
        options.timeoutMs = kRunTimeoutMs;
        const double start = seconds();
        ProcessResult result = runProcess(exe, options);
        ms = (seconds() - start) * 1000.0;
        if (!result.started) return fail(failure, "cannot start " + narrow(exe));
        if (result.timedOut) return fail(failure, narrow(exe) + " did not end within " +
                                                      std::to_string(kRunTimeoutMs / 1000) + " s");
        if (result.exitCode != expectedCode) {
            return fail(failure, narrow(exe) + " ended with " + hexCode(result.exitCode) + " instead of " +
                                     hexCode(expectedCode) + " (" + result.err + ")");
        }
        return true;
    }

private:
    std::wstring temp_;
};

bool deleteVersionCache(Failure& failure) {
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, kVersionCacheKey);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return true;
    return fail(failure, "cannot delete the version cache (error " + std::to_string(status) + ")");
}

std::wstring locatedName(const std::wstring& javaExe) {
    std::wstring name = javaExe;
    std::replace(name.begin(), name.end(), L'\\', L'/');
    return name;
}

// The located-runtime entries of the benchmark's homes, made and removed again.
class LocatedRuntimes {
public:
    explicit LocatedRuntimes(std::vector<std::wstring> javaExes) : javaExes_(std::move(javaExes)) { remove(); }
    ~LocatedRuntimes() { remove(); }
    LocatedRuntimes(const LocatedRuntimes&) = delete;
    LocatedRuntimes& operator=(const LocatedRuntimes&) = delete;

    bool add(Failure& failure) const {
        for (const std::wstring& exe : javaExes_) {
            std::wstring key = std::wstring(kLocatedKey) + L"\\" + locatedName(exe);
            HKEY handle = nullptr;
            LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_WRITE, nullptr, &handle, nullptr);
            if (status != ERROR_SUCCESS)
                return fail(failure, "cannot create " + narrow(key) + " (error " + std::to_string(status) + ")");
            RegCloseKey(handle);
        }
        return true;
    }

private:
    void remove() const {
        for (const std::wstring& exe : javaExes_) {
            RegDeleteKeyW(HKEY_CURRENT_USER, (std::wstring(kLocatedKey) + L"\\" + locatedName(exe)).c_str());
        }
    }
    std::vector<std::wstring> javaExes_;
};

// The memory event of a transcript: peak working set and peak pagefile usage.
bool transcriptMemory(const std::wstring& path, double& workingSet, double& pagefile, Failure& failure) {
    Transcript t = Transcript::read(path);
    std::vector<TranscriptEvent> memory = t.named("memory");
    if (!t.ok() || memory.size() != 1 || memory[0].fields.size() != 2)
        return fail(failure, "no memory figure in the transcript " + narrow(path));
    workingSet = std::atof(memory[0].fields[0].word.c_str());
    pagefile = std::atof(memory[0].fields[1].word.c_str());
    return true;
}

struct Timings {
    Series empty, emptyDlls, warm, cold, registryWarm;
    double registryFirst = 0;
    Series emptyWorkingSet, emptyPagefile, dllsWorkingSet, dllsPagefile, warmWorkingSet, warmPagefile, coldWorkingSet,
        coldPagefile;
};

// One launcher run that must reach JNI_CreateJavaVM and, when probes is not
// negative, run java.exe exactly that many times (counted in runsFile).
bool launcherRun(const Runner& runner, const std::wstring& exe, const TestJvmHome& jvm, const std::wstring& runsFile,
                 int probes, Series& times, Series* workingSet, Series* pagefile, Failure& failure) {
    DeleteFileW(jvm.transcriptPath().c_str());
    const size_t runsBefore = lineCount(runsFile);
    double ms = 0;
    if (!runner.run(exe, L"", kReachedCreate, ms, failure)) return false;
    const size_t ran = lineCount(runsFile) - runsBefore;
    if (probes >= 0 && ran != size_t(probes)) {
        return fail(failure, narrow(exe) + " ran java.exe " + std::to_string(ran) + " times instead of " +
                                 std::to_string(probes) + " (is the version cache used?)");
    }
    times.values.push_back(ms);
    if (!workingSet) return true;
    double ws = 0, pf = 0;
    if (!transcriptMemory(jvm.transcriptPath(), ws, pf, failure)) return false;
    workingSet->values.push_back(ws);
    pagefile->values.push_back(pf);
    return true;
}

bool emptyMemory(const Runner& runner, const std::wstring& exe, const std::wstring& out, Series& workingSet,
                 Series& pagefile, Failure& failure) {
    for (int i = 0; i < kMemoryRuns; ++i) {
        DeleteFileW(out.c_str());
        double ms = 0;
        if (!runner.run(exe, L"\"" + out + L"\"", 0, ms, failure)) return false;
        std::vector<uint8_t> bytes = readBytes(out);
        std::string text(bytes.begin(), bytes.end());
        double ws = 0, pf = 0;
        if (std::sscanf(text.c_str(), "%lf %lf", &ws, &pf) != 2)
            return fail(failure, "no memory figures from " + narrow(exe) + ": \"" + text + "\"");
        workingSet.values.push_back(ws);
        pagefile.values.push_back(pf);
    }
    return true;
}

bool measure(const std::wstring& work, int runs, Timings& t, Failure& failure) {
    const std::wstring emptyExe = testBinDir() + L"bench_empty.exe";
    const std::wstring dllsExe = testBinDir() + L"bench_empty_dlls.exe";
    for (const std::wstring& exe : {emptyExe, dllsExe}) {
        if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES)
            return fail(failure, "the empty program " + narrow(exe) + " is not built");
    }
    const std::wstring temp = work + L"tmp";
    if (!makeDirs(temp, failure)) return false;
    Runner runner(temp);

    // One runtime in jre\ beside the launcher, found by the first search entry.
    const std::wstring single = work + L"single\\";
    const std::wstring singleExe = single + L"app.exe";
    if (!makeDirs(single, failure) || !makeJavaHome(single + L"jre\\", "17.0.15", true, failure) ||
        !packLauncher(singleExe, "B.\\jre;Y;EJAVA_HOME;EJDK_HOME;", failure)) {
        return false;
    }
    const TestJvmHome singleJvm{single + L"jre\\"};
    const std::wstring singleRuns = single + L"jre\\bin\\testruntime.runs";

    double ms = 0;
    Series unused;
    if (!runner.run(emptyExe, L"", 0, ms, failure) || !runner.run(dllsExe, L"", 0, ms, failure) ||
        !launcherRun(runner, singleExe, singleJvm, singleRuns, -1, unused, nullptr, nullptr, failure)) {
        return false;
    }
    // Interleaved, so that a drift of the machine touches every series alike.
    for (int round = 0; round < runs; ++round) {
        if (!runner.run(emptyExe, L"", 0, ms, failure)) return false;
        t.empty.values.push_back(ms);
        if (!runner.run(dllsExe, L"", 0, ms, failure)) return false;
        t.emptyDlls.values.push_back(ms);
        if (!launcherRun(runner, singleExe, singleJvm, singleRuns, 0, t.warm, &t.warmWorkingSet, &t.warmPagefile,
                         failure) ||
            !deleteVersionCache(failure) ||
            !launcherRun(runner, singleExe, singleJvm, singleRuns, 1, t.cold, &t.coldWorkingSet, &t.coldPagefile,
                         failure)) {
            return false;
        }
    }
    if (!emptyMemory(runner, emptyExe, work + L"empty-memory.txt", t.emptyWorkingSet, t.emptyPagefile, failure) ||
        !emptyMemory(runner, dllsExe, work + L"dlls-memory.txt", t.dllsWorkingSet, t.dllsPagefile, failure)) {
        return false;
    }

    // 100 located runtimes in the registry, the newest one last; search "Y".
    const std::wstring located = work + L"located\\";
    const std::wstring locatedExe = located + L"app.exe";
    std::vector<std::wstring> homes, javaExes;
    if (!makeDirs(located, failure)) return false;
    for (int i = 0; i < kLocatedRuntimes; ++i) {
        wchar_t name[32];
        std::swprintf(name, 32, L"jre-%03d\\", i);
        const std::wstring home = located + name;
        if (!makeJavaHome(home, "17.0." + std::to_string(i + 1), i == kLocatedRuntimes - 1, failure)) return false;
        homes.push_back(home);
        javaExes.push_back(home + L"bin\\java.exe");
    }
    if (!packLauncher(locatedExe, "Y", failure)) return false;
    LocatedRuntimes entries(javaExes);
    if (!entries.add(failure)) return false;
    const TestJvmHome newest{homes.back()};
    const std::wstring newestRuns = newest.home + L"bin\\testruntime.runs";

    // The first run probes every runtime and fills the cache.
    Series first;
    if (!deleteVersionCache(failure) ||
        !launcherRun(runner, locatedExe, newest, newestRuns, 1, first, nullptr, nullptr, failure)) {
        return false;
    }
    t.registryFirst = first.values[0];
    auto allProbes = [&homes] {
        size_t count = 0;
        for (const std::wstring& home : homes) count += lineCount(home + L"bin\\testruntime.runs");
        return count;
    };
    const size_t probesBefore = allProbes();
    for (int round = 0; round < runs; ++round) {
        if (!launcherRun(runner, locatedExe, newest, newestRuns, 0, t.registryWarm, nullptr, nullptr, failure))
            return false;
    }
    const size_t probesAfter = allProbes();
    if (probesBefore < size_t(kLocatedRuntimes))
        return fail(failure, "the first registry search probed " + std::to_string(probesBefore) + " of " +
                                 std::to_string(kLocatedRuntimes) + " runtimes");
    if (probesAfter != probesBefore)
        return fail(failure, "warm registry searches still ran java.exe " +
                                 std::to_string(probesAfter - probesBefore) + " times");
    return true;
}

// Ratios to both baselines: e (nothing) and u (nothing but the launcher's system DLLs).
void timeRow(const char* name, const Series& s, const Timings& t) {
    std::printf("  %-50s %8.1f ms %8.1f ms %7.2fx %7.2fx %7.2fx\n", name, s.min(), s.median(), s.min() / t.empty.min(),
                s.median() / t.empty.median(), s.median() / t.emptyDlls.median());
}

void memoryRow(const char* name, const Series& ws, const Series& pf, const Timings& t) {
    std::printf("  %-48s %9.0f KiB %9.0f KiB %7.2fx %7.2fx %7.2fx %7.2fx\n", name, ws.median() / 1024,
                pf.median() / 1024, ws.median() / t.emptyWorkingSet.median(), pf.median() / t.emptyPagefile.median(),
                ws.median() / t.dllsWorkingSet.median(), pf.median() / t.dllsPagefile.median());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup WORKDIR [RUNS]\n");
        return 2;
    }
    std::wstring work = widen(argv[1]);
    if (!work.empty() && work.back() != L'\\') work += L'\\';
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    if (runs < 1) {
        std::fprintf(stderr, "RUNS must be 1 or more\n");
        return 2;
    }
    Timings t;
    Failure failure;
    const bool ok = measure(work, runs, t, failure);
    deleteVersionCache(failure);
    if (!ok) {
        std::fprintf(stderr, "error: %s\n", failure.message.c_str());
        return 1;
    }

    std::printf("Start to JNI_CreateJavaVM, whole process runs (%d each, interleaved):\n", runs);
    std::printf("  %-50s %11s %11s %8s %8s %8s\n", "", "min", "median", "min/e", "med/e", "med/u");
    timeRow("empty GUI program (e)", t.empty, t);
    timeRow("empty GUI program with the launcher's DLLs (u)", t.emptyDlls, t);
    timeRow("launcher, jre\\ beside it, warm version cache", t.warm, t);
    timeRow("launcher, jre\\ beside it, cold cache (probe runs)", t.cold, t);
    timeRow("launcher, registry search over 100 runtimes, warm", t.registryWarm, t);
    std::printf("  registry search, warm, beside the single runtime, warm: %.2fx (median)\n",
                t.registryWarm.median() / t.warm.median());
    std::printf("  registry search, first run (100 java.exe probes): %.0f ms\n", t.registryFirst);
    std::printf("Peak memory (median; empty program at its start, launcher at JNI_CreateJavaVM):\n");
    std::printf("  %-48s %13s %13s %8s %8s %8s %8s\n", "", "working set", "pagefile", "ws/e", "pf/e", "ws/u",
                "pf/u");
    memoryRow("empty GUI program (e)", t.emptyWorkingSet, t.emptyPagefile, t);
    memoryRow("empty GUI program with the launcher's DLLs (u)", t.dllsWorkingSet, t.dllsPagefile, t);
    memoryRow("launcher, warm version cache", t.warmWorkingSet, t.warmPagefile, t);
    memoryRow("launcher, cold version cache", t.coldWorkingSet, t.coldPagefile, t);
    return 0;
}
