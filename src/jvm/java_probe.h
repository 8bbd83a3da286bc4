// Judging one candidate runtime: its java.exe, the version it reports
// (from the per-user cache or by running it with -version) and the range test.
#pragma once
#include <cstdint>
#include <string>

#include "jvm/version.h"

// How long a -version run may take before the probe gives up on it.
constexpr unsigned long kJavaVersionTimeoutMs = 60000;
// Cached for an executable whose -version run ended with a non-zero exit code;
// never taken as a version.
constexpr char kFailedProbeVersion[] = "1.0.0";

// True when the candidate exists, its version is known and in range and, for
// a GUI application, javaw.exe exists beside it. The path is rewritten in
// place: normalised, and for a GUI application to its javaw.exe form. With
// a releaseHome, the release file of that Java home tells the version when
// the cache does not, before any run.
bool checkJavaExe(std::string& path, std::string& version, const VersionComponents& min, const VersionComponents& max,
                  bool allowBeta, bool useCache, const std::string& releaseHome = std::string());
// The java.exe to probe for a Java home; false only when a JDK is required
// and the home is not one. A JDK has lib\tools.jar (then its own runtime's
// jre\bin\java.exe is probed) or, from Java 9 on, bin\javac.exe (then bin\java.exe).
bool javaExeForHome(std::string& path, const std::string& home);
// Runs the executable with -version and reads the version from the first
// line of its standard error. timeoutMs exists for tests of a hanging probe.
bool runJavaVersion(const std::string& path, uint64_t lastWriteTime, std::string& version,
                    unsigned long timeoutMs = kJavaVersionTimeoutMs);
