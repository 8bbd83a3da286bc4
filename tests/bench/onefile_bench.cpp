// Figures of one-file applications, measured in one run: start to end of a
// launcher whose jar lies beside it, of the same application with the jar
// inside (extracted per run, and from the warm extraction cache), what the
// temporary folder holds after 20 runs, and, with a real Java runtime for
// Windows, the packed application against that runtime's java.exe running
// the same main. Prints figures; it is no test.
// Usage: bench_onefile WORKDIR RUNS JAR_MB [PROBE_JAR RUNTIME_JAR JAVA_HOME]
// (Windows paths; PROBE_JAR holds probe.Probe, whose main returns at once.)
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
#include "support/process_runner.h"
#include "support/test_jvm.h"

namespace {

constexpr int kLeftoverRuns = 20;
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

struct Bench {
    std::wstring work;  // trailing backslash
    std::string error;

    bool fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }

    // One start to its end; the wall time in ms.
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
        if (result.exitCode != 0) {
            return fail(narrow(exe) + " ended with " + std::to_string(result.exitCode) + ": " + result.err);
        }
        return true;
    }

    // The application: main class, where its jar is, and how it is extracted.
    bool pack(const std::wstring& name, const std::string& mainClass, const std::string& search,
              const std::vector<plmpack::IncludedFile>& files, const std::string& classPath, bool cache) {
        plmpack::LauncherConfig config;
        config.set(ConfigKey::app_name, "Bench One File");
        config.set(ConfigKey::app_type, "0");
        config.set(ConfigKey::product_kind, "e");
        config.set(ConfigKey::main_class, mainClass);
        config.set(ConfigKey::jvm_search_sequence, search);
        if (!classPath.empty()) config.set(ConfigKey::class_path, classPath);
        for (const auto& f : files) config.addIncludedFile(f.name, f.content);
        if (cache) {
            config.set(ConfigKey::extraction, "1");
            config.set(ConfigKey::included_files_hash, plmpack::includedFilesHash(config.includedFiles));
        }
        config.addDefaultMessages();
        std::vector<uint8_t> image;
        std::string packError;
        if (!plmpack::buildExecutable(readBytes(stubPath()), config, image, packError) ||
            !plmpack::writeFile(narrow(work + name), image, packError)) {
            return fail("packing " + narrow(name) + " failed: " + packError);
        }
        return true;
    }

    // Medians of runs of each command, one of each in turn, after one warm-up run each.
    bool interleaved(const std::vector<std::pair<std::wstring, std::wstring>>& commands, int runs,
                     std::vector<double>& medians) {
        std::vector<std::vector<double>> times(commands.size());
        for (int round = -1; round < runs; ++round) {
            for (size_t i = 0; i < commands.size(); ++i) {
                double ms = 0;
                if (!run(commands[i].first, commands[i].second, ms)) return false;
                if (round >= 0) times[i].push_back(ms);
            }
        }
        medians.clear();
        for (const auto& t : times) medians.push_back(median(t));
        return true;
    }

    // The temporary folder after kLeftoverRuns runs of exe, from empty.
    bool leftovers(const std::wstring& exe, const char* label) {
        const std::wstring temp = work + L"temp\\";
        removeTree(temp);
        CreateDirectoryW(temp.c_str(), nullptr);
        for (int i = 0; i < kLeftoverRuns; ++i) {
            double ms = 0;
            if (!run(exe, L"", ms)) return false;
        }
        int dirs = 0, files = 0;
        uint64_t bytes = 0;
        for (const std::wstring& name : directoryEntries(temp)) {
            const std::wstring path = temp + name;
            if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
                ++dirs;
                for (const std::wstring& inner : directoryEntries(path + L"\\")) bytes += readBytes(path + L"\\" + inner).size();
            } else {
                ++files;
                bytes += readBytes(path).size();
            }
        }
        std::printf("  %s, temporary folder after %d runs: %d folders, %d files, %.1f MB\n", label, kLeftoverRuns,
                    dirs, files, double(bytes) / (1024.0 * 1024.0));
        return true;
    }
};

std::vector<uint8_t> jarBytes(size_t megabytes) {
    std::vector<uint8_t> bytes(megabytes * 1024 * 1024);
    uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    bytes[0] = 'P';
    bytes[1] = 'K';
    return bytes;
}

void printRow(const char* label, double ms, double baseline, const char* baselineName) {
    std::printf("  %-58s %8.1f ms  %.2fx %s\n", label, ms, ms / baseline, baselineName);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr, "usage: bench_onefile WORKDIR RUNS JAR_MB [PROBE_JAR RUNTIME_JAR JAVA_HOME]\n");
        return 1;
    }
    Bench bench;
    bench.work = widenArg(argv[1]);
    if (bench.work.back() != L'\\') bench.work += L'\\';
    const int runs = std::max(1, std::atoi(argv[2]));
    const size_t megabytes = size_t(std::max(1, std::atoi(argv[3])));
    for (const wchar_t* sub : {L"", L"temp", L"local", L"jre", L"jre\\bin"}) {
        CreateDirectoryW((bench.work + sub).c_str(), nullptr);
    }

    // The test JVM: its main returns at once, so each run is the launcher's own work.
    const std::wstring standIn = testBinDir() + L"testruntime-java.exe";
    if (!CopyFileW(standIn.c_str(), (bench.work + L"jre\\bin\\java.exe").c_str(), FALSE) ||
        !CopyFileW(standIn.c_str(), (bench.work + L"jre\\bin\\javaw.exe").c_str(), FALSE) ||
        !TestJvmHome{bench.work + L"jre\\"}.install()) {
        std::fprintf(stderr, "error: cannot lay out the test runtime in %s\n", narrow(bench.work).c_str());
        return 1;
    }
    const std::vector<uint8_t> jar = jarBytes(megabytes);
    std::string error;
    bool ok = plmpack::writeFile(narrow(bench.work + L"app.jar"), jar, error);
    const std::vector<plmpack::IncludedFile> inside = {{"app.jar", jar}};
    ok = ok && bench.pack(L"beside.exe", "bench.Main", "B.\\jre;", {}, "A1app.jar", false) &&
         bench.pack(L"perrun.exe", "bench.Main", "B.\\jre;", inside, "", false) &&
         bench.pack(L"cache.exe", "bench.Main", "B.\\jre;", inside, "", true);
    std::vector<double> ms;
    if (ok) ok = bench.interleaved({{bench.work + L"beside.exe", L""}, {bench.work + L"perrun.exe", L""},
                                    {bench.work + L"cache.exe", L""}},
                                   runs, ms);
    if (ok) {
        std::printf("== one-file start to end, %zu MB jar, test JVM (%d runs each, interleaved, medians)\n",
                    megabytes, runs);
        printRow("jar beside the executable", ms[0], ms[0], "beside");
        printRow("jar inside, extracted per run (and removed at the end)", ms[1], ms[0], "beside");
        printRow("jar inside, extraction cache (warm: nothing written)", ms[2], ms[0], "beside");
        ok = bench.leftovers(bench.work + L"perrun.exe", "per run, test JVM") &&
             bench.leftovers(bench.work + L"cache.exe", "cache, test JVM");
    }

    if (ok && argc == 7) {
        // A real runtime: its JVM keeps the extracted jars open until the process ends.
        const std::wstring probe = widenArg(argv[4]), runtime = widenArg(argv[5]), home = widenArg(argv[6]);
        const std::vector<uint8_t> probeJar = readBytes(probe), runtimeJar = readBytes(runtime);
        ok = !probeJar.empty() && !runtimeJar.empty() &&
             CopyFileW(probe.c_str(), (bench.work + L"probe.jar").c_str(), FALSE) &&
             CopyFileW(runtime.c_str(), (bench.work + L"twlruntime.jar").c_str(), FALSE);
        if (!ok) bench.fail("cannot read " + narrow(probe) + " or " + narrow(runtime));
        const std::string search = "A" + narrow(home) + ";";
        const std::vector<plmpack::IncludedFile> oneFile = {{"probe.jar", probeJar}, {"twlruntime.jar", runtimeJar}};
        ok = ok && bench.pack(L"real_beside.exe", "probe.Probe", search, {}, "A1probe.jar;A1twlruntime.jar", false) &&
             bench.pack(L"real_perrun.exe", "probe.Probe", search, oneFile, "", false) &&
             bench.pack(L"real_cache.exe", "probe.Probe", search, oneFile, "", true);
        const std::wstring java = home + (home.back() == L'\\' ? L"" : L"\\") + L"bin\\java.exe";
        if (ok) ok = bench.interleaved({{java, L"-cp \"" + bench.work + L"probe.jar\" probe.Probe"},
                                        {bench.work + L"real_beside.exe", L""},
                                        {bench.work + L"real_perrun.exe", L""},
                                        {bench.work + L"real_cache.exe", L""}},
                                       runs, ms);
        if (ok) {
            std::printf("== the same main on a real runtime, %s (%d runs each, interleaved, medians)\n",
                        narrow(home).c_str(), runs);
            printRow("java.exe -cp probe.jar probe.Probe", ms[0], ms[0], "java.exe");
            printRow("packed, both jars beside the executable", ms[1], ms[0], "java.exe");
            printRow("packed one-file, extracted per run", ms[2], ms[0], "java.exe");
            printRow("packed one-file, extraction cache", ms[3], ms[0], "java.exe");
            ok = bench.leftovers(bench.work + L"real_perrun.exe", "per run, real JVM");
        }
    }
    if (!ok) {
        std::fprintf(stderr, "error: %s\n", bench.error.c_str());
        return 1;
    }
    return 0;
}
