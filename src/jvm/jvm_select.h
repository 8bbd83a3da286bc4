// Choosing the Java runtime to start: a location given by the caller or the
// configured search, then loading its library and reporting what failed.
#pragma once

#include <string>

// location: a Java home (or, with isJavaExe, a java.exe) chosen by the
// caller; null runs the search. False after the fitting message was shown
// (when showErrors is set); it never ends the process itself.
bool LoadDLL(bool showErrors, const char* location, bool isJavaExe);
void recordSelectedJvm(const std::string& javaExePath, const std::string& version);
