#include "files/expand_variables.h"

#include <windows.h>

#include <vector>

#include "base/command_line.h"
#include "base/format.h"
#include "base/process_state.h"
#include "files/paths.h"
#include "files/temp_dir.h"

namespace {

// The entries of an environment block (a list of terminated strings ended by
// an empty one), in block order.
template <typename Char>
std::vector<std::basic_string<Char>> splitEnvironmentBlock(const Char* block) {
    std::vector<std::basic_string<Char>> entries;
    if (block == nullptr) return entries;
    for (const Char* p = block; *p != 0;) {
        std::basic_string<Char> entry(p);
        p += entry.size() + 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::wstring> environmentEntriesW() {
    struct Block {
        wchar_t* strings = GetEnvironmentStringsW();
        ~Block() {
            if (strings) FreeEnvironmentStringsW(strings);
        }
    } block;
    return splitEnvironmentBlock(block.strings);
}

// The ANSI block's function has no A name when UNICODE is defined; its plain
// name is hidden behind the wide macro.
#pragma push_macro("GetEnvironmentStrings")
#undef GetEnvironmentStrings
char* ansiEnvironmentStrings() { return GetEnvironmentStrings(); }
#pragma pop_macro("GetEnvironmentStrings")

std::vector<std::string> environmentEntriesA() {
    struct Block {
        char* strings = ansiEnvironmentStrings();
        ~Block() {
            if (strings) FreeEnvironmentStringsA(strings);
        }
    } block;
    return splitEnvironmentBlock(block.strings);
}

}  // namespace

void expandVariablesW(std::wstring& text, bool ansiSafe, size_t capacity) {
    if (!mayHoldVariableReference(text)) return;
    ExpansionValuesW values;
    values.launcherDir = resolvePathW(L"", ansiSafe);
    values.launcherTempDir = launcherTempDir;
    values.jvmHome = jvmHome;
    // With the extraction cache, the temporary folder the application is told of is the cache folder.
    if (launcherTempDirIsCache) {
        values.tempRoot = widenBytes(launcherTempDir);
    } else {
        values.tempRoot = ansiSafe ? widenBytes(getTempRootA()) : getTempRootW(true);
    }
    values.environment = environmentEntriesW();
    expandWithValuesW(text, values, capacity);
}

void expandVariablesA(std::string& text, size_t capacity) {
    if (!mayHoldVariableReference(text)) return;
    ExpansionValuesA values;
    values.launcherDir = resolvePathA("");
    values.launcherTempDir = launcherTempDir;
    values.jvmHome = jvmHome;
    values.tempRoot = launcherTempDirIsCache ? launcherTempDir : getTempRootA();
    values.environment = environmentEntriesA();
    expandWithValuesA(text, values, capacity);
}

void tokenizeAndExpandW(const std::wstring& line, bool ansiSafe, size_t capacity, std::vector<std::wstring>& tokens) {
    const size_t first = tokens.size();
    tokenizeCommandLine(line, tokens);
    for (size_t i = first; i < tokens.size(); ++i) expandVariablesW(tokens[i], ansiSafe, capacity);
}
