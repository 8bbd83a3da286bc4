// Restoring jar files that a runtime beside the application carries in
// packed form (".jar.pack"), with the runtime's own unpacker, before the
// runtime is probed.
#pragma once
#include <string>

void unpackJre(const std::string& home);
void unpackPackDir(const std::string& home, const char* subdirectory, bool& announced);
void unpackPackFile(const std::string& home, const std::string& packPath);
