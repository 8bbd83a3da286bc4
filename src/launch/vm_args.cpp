#include "launch/vm_args.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/codepage.h"
#include "base/config_store.h"
#include "base/elevation.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/library_load.h"
#include "base/log.h"
#include "base/process_state.h"
#include "base/text.h"
#include "config/config_text.h"
#include "config/locale_code.h"
#include "files/expand_variables.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "format/message_ids.h"
#include "format/product.h"
#include "launch/exact_properties.h"
#include "launch/heap_size.h"
#include "launch/jvm_text.h"
#include "launch/vm_args_text.h"
#include "launch/vm_options_file.h"

namespace {

constexpr char kRuntimeJar[] = ".tarnwheel\\twlruntime.jar";
constexpr size_t kClassPathVariableBytes = kPathChars;  // an "E" entry's variable is read up to this

template <typename String>
void cutPathList(String& text, size_t capacity) {
    if (cutToCapacity(text, capacity)) logError(L"path list cut at %d characters", int(capacity - 1));
}

// False when the variable does not exist, or has no exact narrow form (a
// best-fit form would name another folder); a value longer than capacity - 1
// bytes is cut.
bool readEnvironmentA(const std::string& name, std::string& value, size_t capacity) {
    bool inexact = false;
    // Elevated, a class-path entry never comes from the user's own environment.
    if (!readTrustedVariableA(name.c_str(), value, &inexact)) {
        if (inexact) logError(L"%S has no exact narrow form", name.c_str());
        return false;
    }
    if (capacity > 0 && value.size() > capacity - 1) value.resize(capacity - 1);
    return true;
}

// The configured options with their variables expanded: each in the form
// the code page holds (a folder's short name where its long one does not
// fit), but in a UTF-8 block a "-D" option with the exact values, which
// the runtime sets when the code page cannot hold them (launch/jvm_text.h).
TokenList expandedOptions(const std::wstring& configured) {
    TokenList tokens;
    // Split first, then expanded inside each item: no value ends its item.
    tokenizeCommandLine(configured, tokens);
    const bool exact = configTextsAreUtf8() && mayHoldVariableReference(configured);
    for (std::wstring& token : tokens) {
        std::wstring narrowSafe = token;
        expandVariablesW(narrowSafe, true, kPathChars);
        if (exact) {
            std::wstring exactForm = token;
            expandVariablesW(exactForm, false, kPathChars);
            if (startsWith(exactForm, L"-D") && startsWith(narrowSafe, L"-D")) narrowSafe = exactForm;
        }
        token = narrowSafe;
    }
    return tokens;
}

void addVersionSpecificOptions(VmOptionSet& options) {
    const int count = getConfigInt(ConfigKey::version_option_count);
    if (count > 0) logLine(L"check %d version specific vm option lines for %S", count, jvmVersion.c_str());
    if (jvmVersion.empty()) return;
    for (int i = 0; i < count; ++i) {
        const std::string prefix = getConfigString(ConfigKey::version_option_prefix_base + 2 * i);
        const bool match = versionMatchesPrefix(jvmVersion, prefix);
        logLine(L"checking version %S %d", prefix.c_str(), match ? 1 : 0);
        if (!match) continue;
        std::wstring line = getConfigTextW(ConfigKey::version_option_line_base + 2 * i, kPathChars);
        logLine(L"adding specific %s", line.c_str());
        addVmOptionTokens(expandedOptions(line), options);
        return;
    }
}

void addLocaleOptions(const TokenList& arguments, VmOptionSet& options) {
    const std::wstring* token = lastTokenWithPrefix(arguments, kFormatAsDefaultOption);
    if (token == nullptr) return;
    addVmOptionLine(nullptr, *token, options);
    if (*token == std::wstring(kFormatAsDefaultOption) + L"true") return;
    std::string code;
    if (getLocaleLanguage(code)) {
        addVmOptionLine(nullptr, formatW(kPathChars - 1, L"-Duser.language=%S", code.c_str()), options);
    }
    if (getLocaleCountry(code)) {
        addVmOptionLine(nullptr, formatW(kPathChars - 1, L"-Duser.country=%S", code.c_str()), options);
    }
}

// Before the options file, so that a user's own -Xmx or -Xms there wins:
// the JVM takes the last one.
void addHeapShareOptions(VmOptionSet& options) {
    HeapShares shares;
    shares.maxPercent = getConfigInt(ConfigKey::max_heap_percent);
    shares.initialPercent = getConfigInt(ConfigKey::initial_heap_percent);
    if (shares.maxPercent == 0 && shares.initialPercent == 0) return;
    shares.maxFloorMb = getConfigInt(ConfigKey::max_heap_min_mb);
    shares.maxCapMb = getConfigInt(ConfigKey::max_heap_max_mb);
    MEMORYSTATUSEX memory;
    memory.dwLength = sizeof(memory);
    if (!GlobalMemoryStatusEx(&memory)) {
        logError(L"no memory size %d", int(GetLastError()));
        return;
    }
    for (std::string& option : heapSizeOptions(shares, memory.ullTotalPhys)) {
        logLine(L"heap %S of %I64d MB", option.c_str(), (long long)(memory.ullTotalPhys >> 20));
        options.vmOptions.push_back(std::move(option));
    }
}

}  // namespace

std::vector<std::string> buildVmInitArgs(const std::vector<std::string>& launcherProperties,
                                         const TokenList& arguments) {
    VmOptionSet options;
    options.vmOptions = launcherProperties;
    addConfiguredVmOptions(arguments, options);
    addHeapShareOptions(options);
    if (getConfigInt(ConfigKey::read_vmoptions_file) != 0) {
        VmOptionsFile file = openDefaultVmOptionsFile();
        logLine(L"default vmoptions file: %p", static_cast<void*>(file.handle()));
        readVmOptionsFile(nullptr, std::move(file), options);
    }
    if (!options.exactProperties.empty()) {
        options.vmOptions.push_back(kExactPropertiesOption + options.exactProperties);
    }
    options.vmOptions.push_back(buildClassPathOption(options));
    logLine(L"vmoption count %d", int(options.vmOptions.size()));
    for (size_t i = 0; i < options.vmOptions.size(); ++i) {
        logLine(L"vmoption %d: %S", int(i), options.vmOptions[i].c_str());
    }
    return options.vmOptions;
}

void addConfiguredVmOptions(const TokenList& arguments, VmOptionSet& options) {
    const TokenList tokens = expandedOptions(getConfigTextW(ConfigKey::vm_options, kPathChars));
    logLine(L"adding options");
    addVmOptionTokens(tokens, options);

    addVersionSpecificOptions(options);

    if (getConfigInt(ConfigKey::accept_j_options) != 0) {
        for (const std::wstring& token : arguments) {
            if (token.compare(0, 2, L"-J") == 0) addVmOptionLine(nullptr, token.substr(2), options);
        }
    }

    addLocaleOptions(arguments, options);
}

std::string buildClassPathOption(const VmOptionSet& options) {
    std::string classPath = "-Djava.class.path=";
    if (options.classPathPrepend) classPath += *options.classPathPrepend + ";";
    if (!launcherTempDir.empty()) {
        const std::string userDir = launcherTempDir + "\\user";
        for (const std::string& dir : {launcherTempDir, userDir}) {
            appendArchives(classPath, dir, "jar");
            appendArchives(classPath, dir, "zip");
        }
    }
    appendRuntimeJar(classPath);
    if (options.classPathReplace) {
        classPath += *options.classPathReplace;
    } else {
        appendConfiguredClassPath(classPath);
    }
    if (options.classPathAppend) {
        appendSeparatorUnlessPresent(classPath);
        classPath += *options.classPathAppend;
    }
    removeOneTrailingSeparator(classPath);
    return classPath;
}

void appendConfiguredClassPath(std::string& classPath) {
    const std::string configured = getConfigString(ConfigKey::class_path, kConfigBufferBytes);
    logLine(L"classpath entry %S", configured.c_str());
    const std::vector<std::string> entries = splitList(configured);
    logLine(L"classpath entries %d", int(entries.size()));
    const bool utf8 = configTextsAreUtf8();
    for (const std::string& text : entries) {
        ClassPathEntry entry = parseClassPathEntry(text);
        std::string value = entry.value;
        // A UTF-8 block's entry is expanded wide, then put in the form the JVM reads.
        std::wstring wide;
        if (utf8) {
            wide = decodeConfigText(value);
            expandVariablesW(wide, true, kPathChars);
            value = pathListForJvm(wide);
        } else {
            expandVariablesA(value);
        }
        bool found = false;
        switch (entry.type) {
            case 'A':
            case 'D': {
                const std::string paths = resolvePathListA(value);
                found = fileExistsA(paths);
                classPath += paths + ";";
                break;
            }
            case 'E': {
                std::string variable;
                const bool defined = readEnvironmentA(value, variable, kClassPathVariableBytes);
                if (!variable.empty()) {
                    variable = unquoteClassPathValue(variable);
                    classPath += variable;
                    appendSeparatorUnlessPresent(classPath);
                    found = true;
                } else if (entry.required && !defined) {
                    fatalMessageA(MessageId::class_path_variable_missing, value.c_str());
                }
                break;
            }
            case 'S': {
                // A folder named in UTF-8 in the JVM's form (the code page's,
                // else its short name); the listing gives each file's exact or short name.
                const std::string dir = utf8 ? pathListForJvm(resolvePathW(wide, true)) : resolvePathA(value);
                const bool jars = appendArchives(classPath, dir, "jar");
                const bool zips = appendArchives(classPath, dir, "zip");
                found = jars || zips;
                break;
            }
            default:
                break;
        }
        if (entry.required && !found) fatalMessageA(MessageId::class_path_entry_missing, value.c_str());
    }
}

void appendRuntimeJar(std::string& classPath) {
    if (productKind != ProductKind::Installer) return;
    std::string dir = normalizePathA(getConfigString(ConfigKey::install_dir, kConfigBufferBytes), true);
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    classPath += dir + kRuntimeJar + ";";
}

bool appendArchives(std::string& classPath, const std::string& directory, const std::string& extension) {
    if (!fileExistsA(directory)) return false;
    for (const std::string& name : listFilesWithExtension(directory, extension)) {
        classPath += resolvePathA(directory + "\\" + name) + ";";
    }
    return true;
}

std::vector<std::string> listFilesWithExtension(const std::string& directory, const std::string& extension) {
    std::vector<std::string> names;
    const std::string dot = !extension.empty() && extension[0] == '.' ? "" : ".";
    const std::string pattern = directory + "\\*" + dot + extension;
    for (FoundEntries entries(pattern, FoundEntries::Show::Files); entries.next();) {
        if (entries.name().empty()) {
            logError(L"%s has no exact narrow form", entries.wideName());
        } else {
            names.push_back(entries.name());
        }
    }
    return names;
}

std::string resolvePathListA(const std::string& list, size_t capacity) {
    std::string joined;
    for (const std::string& piece : splitList(list)) {
        if (!joined.empty()) joined += ';';
        joined += resolvePathA(piece);
    }
    cutPathList(joined, capacity);
    return joined;
}

void prependNativeLibraryPath() {
    std::string dirs = getConfigString(ConfigKey::native_library_dirs, kConfigBufferBytes);
    logLine(L"native lib dir is %S", dirs.c_str());
    expandVariablesA(dirs);
    std::string path = resolvePathListA(dirs, kNativePathBytes);
    // PATH no longer serves the DLL search (restricted in every mode): the
    // configured folders are added to it, so their libraries' imports resolve.
    for (const std::string& dir : splitList(path)) {
        if (!dir.empty()) addLibraryDirectory(fromFileApiNarrow(dir));
    }
    if (!path.empty() && path.back() != ';') path += ';';
    // PATH itself stays wide: a narrow round trip would best-fit its other
    // entries into look-alike folders.
    std::wstring current;
    readEnvironmentW(L"PATH", current);
    std::wstring widePath = fromFileApiNarrow(path) + current;
    cutPathList(widePath, std::min(kNativePathBytes, kEnvironmentValueChars));
    if (SetEnvironmentVariableW(L"PATH", widePath.c_str())) {
        logLine(L"Setting PATH (native libs) %s", widePath.c_str());
    } else {
        logLine(L"Setting PATH (native libs) %s failed with error %d", widePath.c_str(), int(GetLastError()));
    }
    // The C runtime keeps its own copy; later reads through it must agree.
    _wputenv((L"PATH=" + widePath).c_str());
}
