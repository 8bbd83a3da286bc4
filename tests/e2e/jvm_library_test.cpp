// The imports of the runtime's jvm.dll (for a current runtime, the C runtime
// DLLs in its bin) come from the runtime: a library of the same name in the
// application's folder or the current directory is never taken, and the
// restricted DLL search still finds the runtime's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

TEST(JvmLibrary, ImportsOfTheJvmComeFromTheRuntime) {
    struct Case {
        const char* name;
        bool restrict;
        bool plantInCurrentDirectory;
        bool plantBesideTheApplication;
    } cases[] = {
        {"restricted search, nothing planted", true, false, false},
        {"a copy in the current directory", false, true, false},
        {"a copy beside the application", false, false, true},
        {"restricted search, copies in both", true, true, true},
    };
    for (const Case& c : cases) {
        InstallDir dir;
        dir.withRuntime = false;
        dir.makeJavaHome(L"jre", "openjdk version \"17.0.15\" 2025-04-15");
        ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.install(TestJvmLibrary::WithDependency)) << c.name;
        if (c.restrict) dir.config.set(ConfigKey::restrict_dll_search, "1");
        dir.makeDir(L"docs");
        if (c.plantInCurrentDirectory) ASSERT_TRUE(plantJvmDependency(dir.file(L"docs\\"))) << c.name;
        if (c.plantBesideTheApplication) ASSERT_TRUE(plantJvmDependency(dir.path())) << c.name;
        ASSERT_TRUE(dir.pack());
        ProcessOptions options;
        options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        options.workingDirectory = dir.file(L"docs");
        ProcessResult r = dir.run(L"", options);
        EXPECT_EQ(r.exitCode, 0u) << c.name << ": " << r.err;
        EXPECT_TRUE(contains(dir.logLines(), "Loading of JVM-DLL successful")) << c.name;
        EXPECT_GE(dir.transcript().indexOf("JNI_CreateJavaVM"), 0) << c.name;
    }
}

TEST(JvmLibrary, TheRuntimesCppLibrariesComeFromItsBin) {
    // Loaded from bin before jvm.dll, so that no later load by name searches
    // for them; copies of the same names that refuse to load lie beside the
    // application and in the current directory.
    const wchar_t* const names[] = {L"vcruntime140.dll", L"vcruntime140_1.dll", L"msvcp140.dll"};
    InstallDir dir;
    dir.withRuntime = false;
    dir.makeJavaHome(L"jre", "openjdk version \"17.0.15\" 2025-04-15");
    ASSERT_TRUE(TestJvmHome{dir.file(L"jre\\")}.install());
    dir.makeDir(L"docs");
    for (const wchar_t* name : names) {
        ASSERT_TRUE(CopyFileW((testBinDir() + L"jvm-dependency\\plmtestdep.dll").c_str(),
                              dir.file(std::wstring(L"jre\\bin\\") + name).c_str(), FALSE));
        for (const std::wstring& planted : {dir.path(), dir.file(L"docs\\")}) {
            ASSERT_TRUE(CopyFileW((testBinDir() + L"jvm-dependency-planted\\plmtestdep.dll").c_str(),
                                  (planted + name).c_str(), FALSE));
        }
    }
    ASSERT_TRUE(dir.pack());
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    options.workingDirectory = dir.file(L"docs");
    ProcessResult r = dir.run(L"", options);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    const std::vector<std::string> lines = dir.logLines();
    for (const wchar_t* name : names) {
        // The search hands on the runtime's path in lower case.
        const std::string loaded = lower("preloading " + narrow(dir.file(std::wstring(L"jre\\bin\\") + name)) + ": ");
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return lower(l).rfind(loaded, 0) == 0; });
        ASSERT_NE(line, lines.end()) << narrow(name);
        EXPECT_NE(line->substr(loaded.size()), std::string(16, '0')) << narrow(name);
    }
    EXPECT_GE(dir.transcript().indexOf("JNI_CreateJavaVM"), 0);
}

}  // namespace
