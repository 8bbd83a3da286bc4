// Packed jar files of a runtime beside the application are restored with
// the runtime's own unpacker before the runtime is probed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/test_jvm.h"

namespace {

ProcessOptions logOn() {
    ProcessOptions options;
    options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    return options;
}

void addUnpacker(InstallDir& dir, const std::wstring& home = L"jre") {
    std::vector<uint8_t> tool = readBytes(testBinDir() + L"testruntime-unpack200.exe");
    ASSERT_FALSE(tool.empty());
    dir.write(home + L"\\bin\\unpack200.exe", std::string(tool.begin(), tool.end()));
}

int countLines(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const auto& line : lines) n += line == text;
    return n;
}

TEST(Unpack, RestoresMissingJarsOnceAndDeletesTheirPacks) {
    InstallDir dir;
    dir.installRuntime();
    addUnpacker(dir);
    dir.makeDirs(L"jre\\lib\\ext");
    dir.write(L"jre\\lib\\rt.jar.pack", "PK2Jrt-bytes");
    dir.write(L"jre\\lib\\ext\\ext.jar.pack", "PK2Jext-bytes");
    dir.write(L"jre\\lib\\kept.jar.pack", "PK2Jnew");
    dir.write(L"jre\\lib\\kept.jar", "old");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.out, "Preparing JRE ...\r\n");  // standard output in text mode
    auto text = [&](const wchar_t* f) {
        std::vector<uint8_t> b = readBytes(dir.file(f));
        return std::string(b.begin(), b.end());
    };
    EXPECT_EQ(text(L"jre\\lib\\rt.jar"), "rt-bytes");
    EXPECT_EQ(text(L"jre\\lib\\ext\\ext.jar"), "ext-bytes");
    EXPECT_FALSE(dir.exists(L"jre\\lib\\rt.jar.pack"));
    EXPECT_FALSE(dir.exists(L"jre\\lib\\ext\\ext.jar.pack"));
    // A pack whose jar is present is neither unpacked nor deleted.
    EXPECT_EQ(text(L"jre\\lib\\kept.jar"), "old");
    EXPECT_TRUE(dir.exists(L"jre\\lib\\kept.jar.pack"));
    std::vector<std::string> lines = dir.logLines();
    EXPECT_EQ(countLines(lines, "Unpacking JRE"), 1);
    EXPECT_EQ(countLines(lines, "Unpacking JRE done"), 1);

    // The next start finds the jars: nothing to unpack.
    ProcessResult again = dir.run(L"", logOn());
    EXPECT_EQ(again.exitCode, 0u);
    EXPECT_EQ(again.out, "");
}

TEST(Unpack, FailedUnpackKeepsThePack) {
    InstallDir dir;
    dir.installRuntime();
    addUnpacker(dir);
    dir.makeDirs(L"jre\\lib");
    dir.write(L"jre\\lib\\bad.jar.pack", "not a pack");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(dir.exists(L"jre\\lib\\bad.jar.pack"));
    EXPECT_FALSE(dir.exists(L"jre\\lib\\bad.jar"));
}

TEST(Unpack, MissingUnpackerIsFatal) {
    InstallDir dir;
    dir.installRuntime();
    dir.makeDirs(L"jre\\lib");
    dir.write(L"jre\\lib\\rt.jar.pack", "PK2Jrt");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_NE(r.err.find("An internal error occurred (error code: 20)"), std::string::npos) << r.err;
    EXPECT_TRUE(contains(dir.logLines(), "could not create unpack process"));
}

// The unpacker is named as the program and its quoted path is its first
// argument, as for any program: it reads -r as an option, and a blank in the
// runtime's path cannot start another program.
TEST(Unpack, UnpackerIsStartedByItsQuotedPath) {
    InstallDir dir;
    dir.withRuntime = false;
    dir.config.set(ConfigKey::jvm_search_sequence, "B.\\my apps\\jre");
    dir.makeJavaHome(L"my apps\\jre", "openjdk version \"17.0.15\" 2025-04-15");
    ASSERT_TRUE(TestJvmHome{dir.file(L"my apps\\jre\\")}.install());
    addUnpacker(dir, L"my apps\\jre");
    dir.makeDirs(L"my apps\\jre\\lib");
    dir.write(L"my apps\\jre\\lib\\rt.jar.pack", "PK2Jrt-bytes");
    ASSERT_TRUE(dir.pack());
    ProcessResult r = dir.run(L"", logOn());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(dir.exists(L"my apps\\jre\\lib\\rt.jar"));
    std::vector<uint8_t> calls = readBytes(dir.file(L"my apps\\jre\\bin\\unpack200.calls"));
    std::string home = narrow(dir.file(L"my apps\\jre"));
    std::transform(home.begin(), home.end(), home.begin(), ::tolower);
    // The unpacker's argument vector, one blank between arguments, in UTF-16.
    std::string recorded;
    for (size_t i = 0; i + 1 < calls.size(); i += 2) recorded.push_back(char(calls[i] | (calls[i + 1] << 8)));
    EXPECT_EQ(recorded,
              home + "\\bin\\unpack200.exe -r " + home + "\\lib\\rt.jar.pack " + home + "\\lib\\rt.jar\n");
}

}  // namespace
