// Replacement of variable references in texts: a fixed list of names (the
// launcher directory, its temporary directory, the path list separator, the
// selected Java home, the system temporary root), then every variable of an
// environment block in the form "${NAME}". Plain textual replacement: no
// escaping, no nesting, no defaults.
//
// This half takes the values as arguments and makes no system call; the
// launcher's expandVariablesW / expandVariablesA gather them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/limits.h"

// Capacities of the callers' texts in characters, terminator included: an
// expansion never makes a text longer than capacity - 1, it cuts it there.
constexpr size_t kExpandTextChars = kPathChars;  // configuration values and paths
constexpr size_t kMainArgumentChars = 2000;      // the fixed main arguments
constexpr size_t kOptionLineChars = 30000;       // one line of a VM options file

struct ExpansionValuesW {
    std::wstring launcherDir;  // with its trailing backslash
    std::string launcherTempDir;
    std::string jvmHome;
    std::wstring tempRoot;
    std::vector<std::wstring> environment;  // "NAME=value" entries in block order
};

struct ExpansionValuesA {
    std::string launcherDir;
    std::string launcherTempDir;
    std::string jvmHome;
    std::string tempRoot;
    std::vector<std::string> environment;
};

// Each replaces every occurrence of name by value, searching on right behind
// each inserted value, and returns the number of replacements.
int replaceVariableW(std::wstring& text, const std::wstring& name, const std::wstring& value, size_t capacity);
int replaceVariableWA(std::wstring& text, const std::wstring& name, const std::string& value, size_t capacity);
int replaceVariableA(std::string& text, const std::string& name, const std::string& value, size_t capacity);

// Every name starts with "%" or "${": a text without either stays as it is.
bool mayHoldVariableReference(const std::wstring& text);
bool mayHoldVariableReference(const std::string& text);

void expandWithValuesW(std::wstring& text, const ExpansionValuesW& values, size_t capacity);
void expandWithValuesA(std::string& text, const ExpansionValuesA& values, size_t capacity);
