// A launcher in a folder whose name the ANSI code page cannot hold exactly.
// The platform's narrow form of such a name is a best-fit one (Ō as O) that
// names another folder, one any user can create beside it: the launcher must
// use the short name instead, or stop, and never take the look-alike's files.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "format/message_ids.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"
#include "support/text.h"

namespace {

const std::wstring kRealFolder = L"\u014Ckami";  // best-fits to the look-alike in code page 1252
const std::wstring kLookAlike = L"Okami";

std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// A runtime with the test JVM in dir\relative.
void layOutRuntime(const InstallDir& dir, const std::wstring& relative) {
    dir.makeJavaHome(relative, "openjdk version \"17.0.15\" 2025-04-15");
    EXPECT_TRUE((TestJvmHome{dir.file(relative + L"\\")}).install());
}

bool jvmCreated(const InstallDir& dir, const std::wstring& relative) {
    return (TestJvmHome{dir.file(relative + L"\\")}).transcript().indexOf("JNI_CreateJavaVM") >= 0;
}

struct LookAlikeCase {
    const char* name;
    bool runtimeInRealFolder;
    unsigned exitCode;
};

TEST(NarrowPath, TheLookAlikeFolderIsNeverUsed) {
    // Only with the code page the best-fit example is made for.
    if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
    const std::vector<LookAlikeCase> cases = {
        {"no runtime beside the launcher: none found", false, 83},
        {"a runtime beside the launcher: that one, through the short name", true, 0},
    };
    for (const LookAlikeCase& c : cases) {
        InstallDir dir;
        dir.withRuntime = false;
        dir.config.set(ConfigKey::jvm_search_sequence, "B.\\jre;");
        dir.config.set(ConfigKey::min_java_version, "1.7");
        ASSERT_TRUE(dir.pack());
        dir.makeDir(kRealFolder);
        ASSERT_TRUE(MoveFileW(dir.exePath().c_str(), dir.file(kRealFolder + L"\\app.exe").c_str()));
        dir.exeName = kRealFolder + L"\\app.exe";
        dir.makeDir(kLookAlike);
        layOutRuntime(dir, kLookAlike + L"\\jre");
        if (c.runtimeInRealFolder) layOutRuntime(dir, kRealFolder + L"\\jre");

        ProcessOptions options;
        options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        ProcessResult r = dir.run(L"", options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_TRUE(dir.javaRuns(kLookAlike + L"\\jre\\bin").empty()) << c.name;
        EXPECT_FALSE(jvmCreated(dir, kLookAlike + L"\\jre")) << c.name;
        EXPECT_EQ(jvmCreated(dir, kRealFolder + L"\\jre"), c.runtimeInRealFolder) << c.name;
        const std::string lookAlike = lowerCase(narrow(dir.file(kLookAlike)));
        for (const std::string& line : dir.logLines()) {
            EXPECT_EQ(lowerCase(line).find(lookAlike), std::string::npos) << c.name << ": " << line;
        }
        if (c.runtimeInRealFolder) {
            // The program's own path as the JVM sees it is the short one, which names the real folder.
            const std::vector<std::wstring> vmOptions = (TestJvmHome{dir.file(kRealFolder + L"\\jre\\")})
                                                            .transcript()
                                                            .options();
            wchar_t shortName[MAX_PATH];
            DWORD n = GetShortPathNameW(dir.exePath().c_str(), shortName, MAX_PATH);
            ASSERT_TRUE(n > 0 && n < MAX_PATH) << c.name;
            EXPECT_NE(std::find(vmOptions.begin(), vmOptions.end(),
                                L"-Dsun.java.command=" + std::wstring(shortName, n)),
                      vmOptions.end())
                << c.name;
        }
    }
}

}  // namespace
