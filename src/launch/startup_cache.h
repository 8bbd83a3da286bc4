// The startup cache: a class-data sharing archive of the application's
// classes in the user's own folder (%LOCALAPPDATA%\pluma-cache\startup).
// The first start with a new key has the JVM write it under a temporary
// name, which becomes the archive only after the Java program ended with
// exit code 0; later starts map it. The rules are in startup_cache_plan.h.
#pragma once
#include <string>
#include <vector>

// Before the JVM, with the options built so far (the class path among them):
// appends the archive options when this start gets an archive, and registers
// what happens at the end of the Java program.
void addStartupCacheOptions(std::vector<std::string>& options);
// True while this start maps an archive: the JVM's fatal error must reach
// the end hooks then, which remove it.
bool startupArchiveInUse();
