// Choosing the Java runtime to start: a location given by the caller or the
// configured search, then loading its library and reporting what failed.
#pragma once

#include <string>

// location: a Java home (or, with isJavaExe, a java.exe) chosen by the
// caller; null runs the search. False after the fitting message was shown
// (when showErrors is set). The steps below can end the process themselves:
// a packed runtime whose unpacker cannot be started, no usable temporary
// root while an entry of the search sequence is expanded.
bool LoadDLL(bool showErrors, const char* location, bool isJavaExe);
void recordSelectedJvm(const std::string& javaExePath, const std::string& version);
