// Creating the JVM in this process and calling the launcher class's main.
#pragma once
#include <jni.h>

#include <string>
#include <vector>

#include "base/command_line.h"

// Creates the JVM, hands over the splash settings, loads the helper library
// and runs main; true once main returned (and the JVM was destroyed when
// destroyJvm is set). When main ended with an exception, *mainException
// holds its toString.
bool launchProgram(const TokenList& arguments, bool destroyJvm, std::wstring* mainException = nullptr);
bool createJvm(const TokenList& arguments, const std::vector<std::string>& properties);
bool callMain(const TokenList& arguments, std::wstring* mainException = nullptr);
// Ends the launcher after a failed launchProgram: an exception of main with
// message 1022 (the application's name and the exception), anything else,
// and a block without message 1022, with message 1005. Exit code 1.
[[noreturn]] void reportLaunchFailure(const std::wstring& mainException);

// The launcher's own system properties, in their order.
std::vector<std::string> launcherProperties();
// The argument array of the launcher class's main.
std::vector<std::wstring> mainArguments(const TokenList& arguments);
