// Runtimes the registry names: the JavaSoft keys of Java installers, the
// cache of located runtimes and the runtimes of previous installations.
#pragma once
#include <windows.h>

#include <string>

#include "jvm/version.h"

// Opens the key, reads the value as text (its bytes up to the first zero, at
// most maxBytes of them) and closes the key again. The value's type is not tested.
bool readRegistryString(HKEY root, const std::string& keyPath, const char* valueName, std::string& value,
                        size_t maxBytes);

// The registry source of the search: JavaSoft keys and located runtimes, the newer of the two.
bool findRegistryJvm(std::string& path, std::string& version, const VersionComponents& min,
                     const VersionComponents& max);

bool findJavaSoftJvm(std::string& path, std::string& version, const VersionComponents& min,
                     const VersionComponents& max);
bool checkJavaSoftCurrentVersion(std::string& path, std::string& version, const VersionComponents& min,
                                 const VersionComponents& max);
bool checkJavaSoftSubkeys(std::string& path, std::string& version, const VersionComponents& min,
                          const VersionComponents& max, const std::string& keyPath);

// considerAll false keeps only runtimes below a "twl_jres" directory.
bool findLocatedJvm(std::string& path, std::string& version, const VersionComponents& min,
                    const VersionComponents& max, bool considerAll);
bool scanLocatedJvms(HKEY root, std::string& path, std::string& version, const VersionComponents& min,
                     const VersionComponents& max, bool considerAll);

// The jre directory of an earlier installation of this application (configuration key 160).
bool findPreviousInstallationJre(HKEY root, std::string& path, std::string& version, const VersionComponents& min,
                                 const VersionComponents& max);
bool checkInstallations(HKEY root, REGSAM viewFlag, std::string& path, std::string& version,
                        const VersionComponents& min, const VersionComponents& max);
