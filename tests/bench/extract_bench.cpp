// Extraction throughput of the launcher beside plain copies of the same
// bytes on the same machine. Prints figures; it is no test and asserts
// nothing. Usage: bench_extract WORKDIR [MEGABYTES]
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

constexpr int kRounds = 3;
// The test JVM beside the launchers ends each run with this code at
// JNI_CreateJavaVM, so that a run counts only when it got that far.
constexpr unsigned long kReachedCreate = 57;

// jre\ in the work folder: the stand-in java.exe and the test JVM.
bool installRuntime(const std::wstring& work) {
    const std::wstring bin = work + L"jre\\bin\\";
    CreateDirectoryW((work + L"jre").c_str(), nullptr);
    CreateDirectoryW(bin.c_str(), nullptr);
    TestJvmHome jvm{work + L"jre\\"};
    const std::wstring standIn = testBinDir() + L"testruntime-java.exe";
    return CopyFileW(standIn.c_str(), (bin + L"java.exe").c_str(), FALSE) &&
           CopyFileW(standIn.c_str(), (bin + L"javaw.exe").c_str(), FALSE) && jvm.install() && jvm.writeScenario("exit-at-create = 57\r\n");
}

// Elapsed milliseconds of the first log line with this text ("[s:ms] text").
double logStamp(const std::string& log, const std::string& text) {
    size_t at = log.find("] " + text + "\r\n");
    if (at == std::string::npos) return -1;
    size_t open = log.rfind('[', at);
    int s = 0, ms = 0;
    if (std::sscanf(log.c_str() + open, "[%d:%d]", &s, &ms) != 2) return -1;
    return s * 1000.0 + ms;
}

bool buildLauncher(const std::wstring& path, size_t bytes, const std::vector<uint8_t>& content) {
    plmpack::LauncherConfig config;
    // A GUI program, as applications are: a console one would add the
    // console's start-up to every run.
    config.set(ConfigKey::app_type, "1");
    config.set(ConfigKey::jvm_search_sequence, "B.\\jre");
    config.addDefaultMessages();
    if (bytes > 0) config.addIncludedFile("big.bin", content);
    std::vector<uint8_t> exe;
    std::string error;
    if (!plmpack::buildExecutable(readBytes(stubPath()), config, exe, error) ||
        !plmpack::writeFile(narrow(path), exe, error)) {
        std::fprintf(stderr, "packing failed: %s\n", error.c_str());
        return false;
    }
    return true;
}

struct Run {
    double wallMs = -1;     // process start to end
    double extractMs = -1;  // "extracting files" to "extracting files done" in its log
};

Run runLauncher(const std::wstring& exe, const std::wstring& temp) {
    CreateDirectoryW(temp.c_str(), nullptr);
    ProcessOptions options;
    options.commandLine = L"\"" + exe + L"\"";
    options.setEnv[L"TMP"] = temp;
    options.setEnv[L"TEMP"] = temp;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    double start = seconds();
    ProcessResult r = runProcess(exe, options);
    Run run;
    run.wallMs = (seconds() - start) * 1000.0;
    if (r.exitCode != kReachedCreate) {
        std::fprintf(stderr, "error: launcher ended with %lu instead of %lu: %s\n", r.exitCode, kReachedCreate,
                     r.err.c_str());
        run.wallMs = -1;
    }
    std::vector<uint8_t> log = readBytes(temp + L"\\twl_nlog_1.log");
    std::string text(log.begin(), log.end());
    double from = logStamp(text, "extracting files"), to = logStamp(text, "extracting files done");
    if (from >= 0 && to >= 0) run.extractMs = to - from;
    removeTree(temp);
    return run;
}

double copyLoop(const std::wstring& from, const std::wstring& to, size_t bufferBytes) {
    double start = seconds();
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<uint8_t> buffer(bufferBytes);
    DWORD got = 0, written = 0;
    while (ReadFile(in, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0) {
        WriteFile(out, buffer.data(), got, &written, nullptr);
    }
    CloseHandle(in);
    CloseHandle(out);
    double ms = (seconds() - start) * 1000.0;
    DeleteFileW(to.c_str());
    return ms;
}

double copyFile(const std::wstring& from, const std::wstring& to) {
    double start = seconds();
    CopyFileW(from.c_str(), to.c_str(), FALSE);
    double ms = (seconds() - start) * 1000.0;
    DeleteFileW(to.c_str());
    return ms;
}

double best(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

// False when the figure is missing.
bool row(const char* name, double ms, double megabytes) {
    if (ms <= 0) {
        std::printf("  %-44s %10s\n", name, "n/a");
        return false;
    }
    std::printf("  %-44s %8.0f ms %9.1f MB/s\n", name, ms, megabytes / (ms / 1000.0));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_extract WORKDIR [MEGABYTES]\n");
        return 2;
    }
    std::wstring work = widen(argv[1]);
    if (!work.empty() && work.back() != L'\\') work += L'\\';
    const size_t megabytes = argc > 2 ? size_t(std::atoi(argv[2])) : 100;
    const size_t bytes = megabytes * 1000 * 1000;
    CreateDirectoryW(work.c_str(), nullptr);
    if (!installRuntime(work)) {
        std::fprintf(stderr, "error: cannot lay out the test runtime in %sjre\n", narrow(work).c_str());
        return 1;
    }

    std::vector<uint8_t> content(bytes);
    uint32_t x = 12345;
    for (auto& b : content) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    const std::wstring source = work + L"source.bin";
    if (!writeBytes(source, std::string(content.begin(), content.end()))) {
        std::fprintf(stderr, "error: cannot write %s\n", narrow(source).c_str());
        return 1;
    }
    const std::wstring withFile = work + L"with-file.exe", without = work + L"without-file.exe";
    if (!buildLauncher(withFile, bytes, content) || !buildLauncher(without, 0, content)) return 1;
    content.clear();
    content.shrink_to_fit();

    std::vector<double> extractLog, extractWall, startupWall, cf, loop6000, loopMiB;
    for (int round = 0; round < kRounds; ++round) {
        Run full = runLauncher(withFile, work + L"tmp-" + std::to_wstring(round));
        Run empty = runLauncher(without, work + L"tmp-empty-" + std::to_wstring(round));
        extractLog.push_back(full.extractMs);
        extractWall.push_back(full.wallMs < 0 || empty.wallMs < 0 ? -1 : full.wallMs - empty.wallMs);
        startupWall.push_back(empty.wallMs);
        cf.push_back(copyFile(source, work + L"copy.bin"));
        loop6000.push_back(copyLoop(source, work + L"copy.bin", 6000));
        loopMiB.push_back(copyLoop(source, work + L"copy.bin", 1 << 20));
    }
    DeleteFileW(source.c_str());
    DeleteFileW(withFile.c_str());
    DeleteFileW(without.c_str());

    const double mb = double(bytes) / 1e6;
    std::printf("Included file of %.0f MB, best of %d rounds:\n", mb, kRounds);
    bool complete = row("launcher extraction (its log, ms resolution)", best(extractLog), mb);
    complete &= row("launcher run minus a run without files", best(extractWall), mb);
    complete &= row("CopyFileW", best(cf), mb);
    complete &= row("ReadFile/WriteFile loop, 6000-byte buffer", best(loop6000), mb);
    complete &= row("ReadFile/WriteFile loop, 1 MiB buffer", best(loopMiB), mb);
    const double startup = best(startupWall);
    if (startup > 0) std::printf("  (a launcher run without files takes %.0f ms)\n", startup);
    complete &= startup > 0;
    if (!complete) {
        std::fprintf(stderr, "error: some extraction figures are missing\n");
        return 1;
    }
    return 0;
}
