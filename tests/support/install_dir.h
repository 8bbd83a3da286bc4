// One fixture for end-to-end tests: a fresh install directory with a packed
// launcher in it (stub + data block + included files), a private temporary
// directory for the launcher, and helpers to run it and read its log.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "plmpack/plmpack.h"
#include "support/jvm_transcript.h"
#include "support/process_runner.h"

// The folder that holds the test executables and the built launcher stub.
std::wstring testBinDir();
std::wstring stubPath();
// The console stub, launcherc.exe.
std::wstring consoleStubPath();
std::vector<uint8_t> readBytes(const std::wstring& path);
bool writeBytes(const std::wstring& path, const std::string& bytes);

// What a stand-in Java home holds and what its java.exe does (testruntime/README.md).
struct JavaHomeLayout {
    std::vector<std::string> errorLines;  // written to standard error, in order
    int exitCode = 0;
    bool hang = false;
    bool javaw = true;       // javaw.exe beside java.exe
    bool toolsJar = false;   // lib\tools.jar, as in a JDK
    bool privateJre = false; // the executables in jre\bin (a JDK's own runtime) instead of bin
    bool javac = false;      // bin\javac.exe, as in a JDK of Java 9 and later
    std::string release;     // the text of the home's release file; empty: none
    // A stand-in bin\splashscreen.dll: L"standin" (complete) or L"incomplete"
    // (without SplashClose); empty: none.
    std::wstring splashLibrary;
};

class InstallDir {
public:
    InstallDir();
    ~InstallDir();
    InstallDir(const InstallDir&) = delete;
    InstallDir& operator=(const InstallDir&) = delete;

    // The directory, with a trailing backslash.
    const std::wstring& path() const { return path_; }
    std::wstring file(const std::wstring& relative) const { return path_ + relative; }
    // The launcher's private temporary root (TMP and TEMP point here), trailing backslash.
    const std::wstring& tempRoot() const { return temp_; }

    void makeDir(const std::wstring& relative) const;
    // Creates the directory and every missing parent below the install directory.
    void makeDirs(const std::wstring& relative) const;
    void write(const std::wstring& relative, const std::string& bytes) const;
    bool exists(const std::wstring& relative) const;

    // Lays out a Java home at relativeDir with the stand-in java.exe; returns
    // the full path of that java.exe.
    std::wstring makeJavaHome(const std::wstring& relativeDir, const JavaHomeLayout& layout) const;
    std::wstring makeJavaHome(const std::wstring& relativeDir, const std::string& firstLine, int exitCode = 0) const;
    // One line per run of the stand-in in this directory (relative, holding
    // java.exe): its process id, a blank and its command line.
    std::vector<std::string> javaRuns(const std::wstring& relativeBinDir) const;

    // Configuration of the launcher that pack() writes; starts as a console
    // application (errors on standard error) with the default messages.
    plmpack::LauncherConfig config;
    std::wstring exeName = L"app.exe";
    // The stub pack() and packRaw() start from.
    std::wstring stub = stubPath();
    std::wstring exePath() const { return path_ + exeName; }

    // A working Java home in jre\ (stand-in java.exe and the test JVM), laid
    // out by pack() unless the test turns it off or made its own jre.
    bool withRuntime = true;
    void installRuntime() const;
    // The test JVM's transcript of that runtime.
    Transcript transcript() const;
    // Polls that transcript until it has the event; false after timeoutMs.
    bool waitForTranscript(const std::string& event, unsigned long timeoutMs) const;

    // Writes stub + block + included files; false (with a test failure) when packing fails.
    bool pack();
    // Writes the stub cut at the block position followed by exactly these bytes.
    bool packRaw(const std::vector<uint8_t>& tail);

    // Runs the launcher with this argument text behind its quoted path.
    ProcessResult run(const std::wstring& arguments = L"", ProcessOptions options = ProcessOptions()) const;
    // Runs the launcher with the test JVM's main waiting (a scenario in jre\,
    // removed afterwards with the transcript), calls inspect while the run
    // goes on, then lets main return; the whole run's result.
    ProcessResult runHeld(const std::wstring& arguments, ProcessOptions extra,
                          const std::function<void(RunningProcess&)>& inspect) const;
    // Options with the command line and private temporary root filled in.
    ProcessOptions options(const std::wstring& arguments) const;

    // Log files in the private temporary root, and the lines of one of them
    // with the elapsed-time prefix removed.
    std::vector<std::wstring> logFiles() const;
    std::string logText(int number = 1) const;
    std::vector<std::string> logLines(int number = 1) const;
    // The entries of the private temporary root (names only).
    std::vector<std::wstring> tempEntries() const;

private:
    ProcessOptions merged(const std::wstring& arguments, const ProcessOptions& extra) const;
    std::wstring path_;
    std::wstring temp_;
};

// A message as InstallDir packs it by default: its English text.
std::wstring defaultMessageText(int id);
// Removes a directory tree (test clean-up); the narrow form takes a path in
// the ANSI code page, as the launcher's narrow functions use it.
void removeTree(const std::wstring& path);
void removeTree(const std::string& ansiPath);
// Names of the entries of a directory (given with its trailing backslash)
// that match the pattern, "." and ".." left out.
std::vector<std::wstring> directoryEntries(const std::wstring& dir, const std::wstring& pattern = L"*");
// Lines of a log text with CR LF ends, elapsed-time prefixes removed.
std::vector<std::string> splitLogLines(const std::string& text);
bool contains(const std::vector<std::string>& lines, const std::string& line);
