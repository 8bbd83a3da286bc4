// The default build (`class_path = ["app.jar"]`, the product runtime inside,
// as `plmpack build` makes it) against `java -cp app.jar Main` on the same
// JVM, start to end, in one run: on the test JVM (a Java 17 home with its
// base archive, so the startup archive is written at the first start and
// used later), and with a real runtime for Windows when one is given. Also
// what later starts write: every file below the work folder (installation,
// %TEMP%, %LOCALAPPDATA%) before and after them. Prints figures; it is no
// test. Usage: bench_default_build WORKDIR RUNS RUNTIME_JAR [JAVA_HOME PROBE_JAR]
// (Windows paths; PROBE_JAR holds probe.Probe, whose main returns at once.)
// Exit code 0 when every figure was produced, 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "plmpack/plmpack.h"
#include "support/install_dir.h"
#include "support/process_runner.h"
#include "support/test_jvm.h"

namespace {

constexpr unsigned long kRunTimeoutMs = 120000;

std::wstring widenArg(const char* text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(size_t(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    return out;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

using TreeState = std::map<std::wstring, std::pair<uint64_t, uint64_t>>;

void addTree(const std::wstring& folder, TreeState& state) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            state[folder + name + L"\\"] = {0, 0};
            addTree(folder + name + L"\\", state);
            continue;
        }
        state[folder + name] = {uint64_t(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow,
                                uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32 |
                                    entry.ftLastWriteTime.dwLowDateTime};
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

// Entries that are new or changed in after.
int changes(const TreeState& before, const TreeState& after) {
    int count = 0;
    for (const auto& [path, state] : after) {
        auto it = before.find(path);
        if (it == before.end() || it->second != state) {
            std::printf("    written: %s\n", narrow(path).c_str());
            ++count;
        }
    }
    return count;
}

struct Bench {
    std::wstring work;  // trailing backslash
    std::string error;

    bool fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }

    bool run(const std::wstring& exe, const std::wstring& arguments, double& ms) {
        ProcessOptions options;
        options.commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        options.setEnv[L"TMP"] = options.setEnv[L"TEMP"] = work + L"temp";
        options.setEnv[L"LOCALAPPDATA"] = work + L"local";
        options.unsetEnv = {L"TARNWHEEL_LOG", L"PLUMA_LOG", L"PLUMA_JAVA_HOME", L"TARNWHEEL_JAVA_HOME",
                            L"JAVA_HOME", L"JDK_HOME"};
        options.timeoutMs = kRunTimeoutMs;
        const double start = seconds();
        ProcessResult result = runProcess(exe, options);
        ms = (seconds() - start) * 1000.0;
        if (!result.started) return fail("cannot start " + narrow(exe));
        if (result.timedOut) return fail(narrow(exe) + " did not end");
        if (result.exitCode != 0 || !result.err.empty()) {
            return fail(narrow(exe) + " ended with " + std::to_string(result.exitCode) + ": " + result.err);
        }
        return true;
    }

    // What `plmpack build` makes of the configuration, with the console stub.
    bool build(const std::wstring& name, const std::string& toml, const std::wstring& runtimeJar) {
        plmpack::TomlOptions options;
        options.outputName = narrow(name);
        options.runtimeJar = narrow(runtimeJar);
        plmpack::LauncherConfig config;
        std::vector<uint8_t> image;
        std::string packError;
        if (!plmpack::configForBuild(toml, narrow(work), options, config, packError) ||
            !plmpack::buildExecutable(readBytes(consoleStubPath()), config, image, packError) ||
            !plmpack::writeFile(narrow(work + name), image, packError)) {
            return fail("building " + narrow(name) + " failed: " + packError);
        }
        return true;
    }

    // Medians of the runs of each command, one of each in turn after a
    // warm-up round; ratios: the median, round by round, of each command's
    // time over the first's, which holds when the machine's speed drifts.
    bool interleaved(const std::vector<std::pair<std::wstring, std::wstring>>& commands, int runs,
                     std::vector<double>& medians, std::vector<double>* ratios = nullptr,
                     std::vector<double>* secondRatios = nullptr) {
        std::vector<std::vector<double>> times(commands.size()), pairs(commands.size()), second(commands.size());
        for (int round = -1; round < runs; ++round) {
            for (size_t i = 0; i < commands.size(); ++i) {
                double ms = 0;
                if (!run(commands[i].first, commands[i].second, ms)) return false;
                if (round >= 0) times[i].push_back(ms);
            }
            if (round >= 0) {
                for (size_t i = 0; i < commands.size(); ++i) {
                    pairs[i].push_back(times[i].back() / times[0].back());
                    if (commands.size() > 1) second[i].push_back(times[i].back() / times[1].back());
                }
            }
        }
        medians.clear();
        for (const auto& t : times) medians.push_back(median(t));
        if (ratios) {
            ratios->clear();
            for (const auto& p : pairs) ratios->push_back(median(p));
        }
        if (secondRatios) {  // the same over the second command's time
            secondRatios->clear();
            for (const auto& p : second) secondRatios->push_back(median(p));
        }
        return true;
    }

    // One JVM: the first start of the default build, then interleaved later
    // starts of java -cp, the default build and the same without the cache;
    // what the later starts of the default build wrote.
    bool compare(const char* title, const char* reference, const std::wstring& javaCp, const std::wstring& javaCpDlls,
                 const std::string& search, int runs, const std::wstring& runtimeJar, const std::wstring& prefix) {
        const std::string keys = "[application]\nname = \"Bench Default\"\nmain_class = \"probe.Probe\"\n"
                                 "class_path = [\"app.jar\"]\nkind = \"console\"\n[java]\nsearch = " + search + "\n";
        const std::wstring defaultExe = prefix + L"default.exe", beforeExe = prefix + L"before.exe";
        if (!build(defaultExe, keys, runtimeJar)) return false;
        // The behaviour before: the runtime extracted per run, no archive.
        std::string before = keys;
        before.insert(before.find("[java]"), "extraction = \"per_run\"\n");
        if (!build(beforeExe, before + "startup_cache = \"off\"\n", runtimeJar)) return false;
        // Both jars beside the executable, nothing inside, no archive: the launcher's own work alone.
        std::string beside = keys;
        beside.replace(beside.find("class_path = [\"app.jar\"]"), 24,
                       "class_path = [\"app.jar\", \"twlruntime.jar\"]\nruntime_jar = false");
        CopyFileW(runtimeJar.c_str(), (work + L"twlruntime.jar").c_str(), FALSE);
        if (!build(prefix + L"beside.exe", beside + "startup_cache = \"off\"\n", runtimeJar) ||
            !build(prefix + L"noarchive.exe", keys + "startup_cache = \"off\"\n", runtimeJar)) {
            return false;
        }
        double first = 0;
        if (!run(work + defaultExe, L"", first)) return false;
        // The later starts of the default build alone first, for what they write.
        TreeState treeBefore, treeAfter;
        addTree(work, treeBefore);
        std::vector<double> ms;
        if (!interleaved({{work + defaultExe, L""}}, runs, ms)) return false;
        addTree(work, treeAfter);
        const std::wstring javaArguments = L"-cp \"" + work + L"app.jar\" probe.Probe";
        std::vector<std::pair<std::wstring, std::wstring>> commands = {
            {javaCp, javaArguments}, {work + defaultExe, L""}, {work + beforeExe, L""},
            {work + prefix + L"beside.exe", L""}, {work + prefix + L"noarchive.exe", L""}};
        if (!javaCpDlls.empty()) commands.insert(commands.begin() + 1, {javaCpDlls, javaArguments});
        std::vector<double> ratios, overDlls;
        if (!interleaved(commands, runs, ms, &ratios, &overDlls)) return false;
        std::printf("== %s (%d runs each, interleaved; medians, and the median of the ratios run by run)\n", title,
                    runs);
        std::printf("  java -cp: %s\n", reference);
        size_t at = 0;
        auto row = [&](const char* label) {
            std::printf("  %-66s %8.1f ms  %.2fx java -cp", label, ms[at], ratios[at]);
            if (!javaCpDlls.empty() && at > 1) std::printf(", %.2fx the one with the DLLs", overDlls[at]);
            std::printf("\n");
            ++at;
        };
        row("java -cp app.jar probe.Probe");
        if (!javaCpDlls.empty()) row("java -cp, importing the launcher's system DLLs (user32, advapi32)");
        row("default build, later start (runtime cached, archive used)");
        row("the build before: runtime extracted per run, no archive");
        row("both jars beside the executable, no archive");
        row("default build with startup_cache = \"off\" (runtime cached)");
        std::printf("  %-66s %8.1f ms\n", "default build, first start (runtime cached, archive written)", first);
        const int written = changes(treeBefore, treeAfter);
        std::printf("  files new or changed by %d later starts of the default build: %d\n", runs + 1, written);
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: bench_default_build WORKDIR RUNS RUNTIME_JAR [JAVA_HOME PROBE_JAR]\n");
        return 1;
    }
    Bench bench;
    bench.work = widenArg(argv[1]);
    if (bench.work.back() != L'\\') bench.work += L'\\';
    const int runs = std::max(1, std::atoi(argv[2]));
    const std::wstring runtimeJar = widenArg(argv[3]);
    for (const wchar_t* sub : {L"", L"temp", L"local", L"jre", L"jre\\bin"}) {
        CreateDirectoryW((bench.work + sub).c_str(), nullptr);
    }
    // A Java 17 home with the test JVM and its base archive; java_cp beside
    // java.exe plays `java -cp`. The transcript goes outside the work folder.
    const std::wstring standIn = testBinDir() + L"testruntime-java.exe";
    const TestJvmHome jvm{bench.work + L"jre\\"};
    const std::wstring transcript = bench.work.substr(0, bench.work.size() - 1) + L"-transcript.txt";
    std::string error;
    bool ok = CopyFileW(standIn.c_str(), (bench.work + L"jre\\bin\\java.exe").c_str(), FALSE) &&
              CopyFileW(standIn.c_str(), (bench.work + L"jre\\bin\\javaw.exe").c_str(), FALSE) &&
              CopyFileW((testBinDir() + L"bench_java_cp.exe").c_str(), (bench.work + L"jre\\bin\\java_cp.exe").c_str(),
                        FALSE) &&
              jvm.install() && jvm.writeScenario("transcript = " + narrow(transcript) +
                                 "\n# the application's class for java -cp: main returns at once\n"
                                 "stop-method = probe/Probe.main([Ljava/lang/String;)V\n") &&
              writeBytes(bench.work + L"jre\\release", "JAVA_VERSION=\"17.0.15\"\n") &&
              writeBytes(bench.work + L"jre\\bin\\server\\classes.jsa", "base archive") &&
              writeBytes(bench.work + L"jre\\bin\\testruntime.cfg", "stderr=openjdk version \"17.0.15\" 2025-04-15\n") &&
              writeBytes(bench.work + L"app.jar", "PK\x03\x04 the application");
    if (!ok) {
        std::fprintf(stderr, "error: cannot lay out the test runtime in %s\n", narrow(bench.work).c_str());
        return 1;
    }
    ok = CopyFileW((testBinDir() + L"bench_java_cp_dlls.exe").c_str(),
                   (bench.work + L"jre\\bin\\java_cp_dlls.exe").c_str(), FALSE) &&
         bench.compare("the default build beside java -cp, test JVM",
                       "the home's bin\\server\\jvm.dll loaded, JNI_CreateJavaVM with -Djava.class.path=app.jar, "
                       "probe.Probe.main\n            called through JNI (simulated by the test JVM: it returns at once), "
                       "DestroyJavaVM",
                       bench.work + L"jre\\bin\\java_cp.exe",
                       bench.work + L"jre\\bin\\java_cp_dlls.exe", "[{ bundled = \"jre\" }]", runs, runtimeJar, L"");
    if (ok && argc == 6) {
        const std::wstring home = widenArg(argv[4]);
        ok = CopyFileW(widenArg(argv[5]).c_str(), (bench.work + L"app.jar").c_str(), FALSE) != FALSE;
        if (!ok) bench.fail("cannot copy " + std::string(argv[5]));
        std::string folder = narrow(home);
        ok = ok && bench.compare(("the default build beside java -cp, " + folder).c_str(), "the runtime's java.exe",
                                 home + (home.back() == L'\\' ? L"" : L"\\") + L"bin\\java.exe", L"",
                                 "[{ folder = '" + folder + "' }]", runs, runtimeJar, L"real_");
    }
    if (!ok) {
        std::fprintf(stderr, "error: %s\n", bench.error.c_str());
        return 1;
    }
    return 0;
}
