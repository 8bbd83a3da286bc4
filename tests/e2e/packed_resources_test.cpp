// Launchers packed with an icon, a version block, a manifest and a splash
// image: they still start, read their block and extract their files, and
// Windows reads the resources from the new resource section.
#include <windows.h>
#include <imagehlp.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/image_fixtures.h"
#include "support/install_dir.h"
#include "support/resource_check.h"

namespace {

uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t(v[at + 3]) << 24;
}

struct LastSection {
    std::string name;
    uint32_t rawSize, rawPointer;
    uint16_t count;
};

LastSection lastSection(const std::vector<uint8_t>& exe) {
    const uint32_t h = get32(exe, 60);
    const uint16_t n = uint16_t(exe[h + 6] | exe[h + 7] << 8);
    const uint32_t s = exe[h + 20] | exe[h + 21] << 8;
    const size_t e = h + 24 + s + 40 * (n - 1);
    std::string name(reinterpret_cast<const char*>(&exe[e]), 8);
    name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
    return {name, get32(exe, e + 16), get32(exe, e + 20), n};
}

// The packed launcher of these tests: a console-style application with one
// included file and every resource the packer writes.
void configure(InstallDir& dir, plmpack::ExecutionLevel level, plmpack::DpiAwareness dpi) {
    dir.config.addIncludedFile("lib\\a.jar", {'P', 'K', 3, 4, 1, 2});
    dir.config.resources.icon = fixtures::applicationIco(7);
    dir.config.resources.splash = fixtures::makePng(64, 48, 2);
    dir.config.resources.executionLevel = level;
    dir.config.resources.dpiAwareness = dpi;
    dir.config.resources.version =
        plmpack::VersionInfo{"1.2.3.4", "1.2", "Example Ltd", "Example application", "(c) Example", "app.exe", "Example"};
}

// A file the launcher extracted into its temporary directory (plm*.tmp_dir*).
std::vector<uint8_t> extracted(const InstallDir& dir, const std::wstring& name) {
    for (const std::wstring& entry : dir.tempEntries())
        if (entry.rfind(L"plm", 0) == 0 && entry.find(L".tmp_dir") != std::wstring::npos)
            return readBytes(dir.tempRoot() + entry + L"\\" + name);
    return {};
}

ProcessResult runLogged(const InstallDir& dir) {
    ProcessOptions env;
    env.setEnv[L"TARNWHEEL_LOG"] = L"yes";
    return dir.run(L"", env);
}

TEST(PackedResources, LauncherStartsAndReadsItsBlockWithEveryManifest) {
    using plmpack::DpiAwareness;
    using plmpack::ExecutionLevel;
    struct Case {
        ExecutionLevel level;
        DpiAwareness dpi;
    };
    const Case cases[] = {
        {ExecutionLevel::asInvoker, DpiAwareness::unaware},
        {ExecutionLevel::highestAvailable, DpiAwareness::system},
        {ExecutionLevel::requireAdministrator, DpiAwareness::perMonitorV2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        InstallDir dir;
        configure(dir, c.level, c.dpi);
        ASSERT_TRUE(dir.pack());
        ProcessOptions env;
        env.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        const ProcessResult r = dir.runHeld(L"", env, [&](RunningProcess&) {
            EXPECT_EQ(extracted(dir, L"lib\\a.jar"), dir.config.includedFiles[0].content);
        });
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, 0u) << r.err;
        const std::vector<std::string> lines = dir.logLines();
        EXPECT_TRUE(contains(lines, "working directory unchanged")) << dir.logText();
        EXPECT_TRUE(contains(lines, "extracting files done")) << dir.logText();
        // The walk lands on the packer's new resource section, the last one.
        const LastSection last = lastSection(readBytes(dir.exePath()));
        EXPECT_EQ(last.name, ".rsrc");
        EXPECT_TRUE(contains(lines, "number of sections: " + std::to_string(last.count))) << dir.logText();
        EXPECT_TRUE(contains(lines, "rawDataSize: " + std::to_string(last.rawSize) +
                                        ", rawDataOffset: " + std::to_string(last.rawPointer)))
            << dir.logText();
    }
}

TEST(PackedResources, WindowsReadsEveryResourceAsPacked) {
    InstallDir dir;
    configure(dir, plmpack::ExecutionLevel::requireAdministrator, plmpack::DpiAwareness::perMonitorV2);
    ASSERT_TRUE(dir.pack());
    const std::wstring exe = dir.exePath();
    EXPECT_EQ(checkSplashResource(exe, *dir.config.resources.splash), "");
    EXPECT_EQ(checkIconResource(exe, *dir.config.resources.icon), "");
    EXPECT_EQ(checkVersionResource(exe, "1.2.3.4", "1.2.0.0",
                                   {{"CompanyName", "Example Ltd"},
                                    {"FileDescription", "Example application"},
                                    {"FileVersion", "1.2.3.4"},
                                    {"InternalName", "app"},
                                    {"LegalCopyright", "(c) Example"},
                                    {"OriginalFilename", "app.exe"},
                                    {"ProductName", "Example"},
                                    {"ProductVersion", "1.2"}}),
              "");
    EXPECT_EQ(checkManifestResource(exe, {"level=\"requireAdministrator\"", "PerMonitorV2, PerMonitor",
                                          "Microsoft.Windows.Common-Controls",
                                          "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}),
              "");
    // What Explorer does with the icon, in a process of its own (user32).
    ProcessOptions probe;
    probe.commandLine = L"packed_probe resources \"" + exe + L"\" --icon \"" + dir.file(L"app.ico") + L"\"";
    dir.write(L"app.ico", std::string(dir.config.resources.icon->begin(), dir.config.resources.icon->end()));
    const ProcessResult r = runProcess(testBinDir() + L"packed_probe.exe", probe);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    // The stub's own version block is gone, not merely shadowed.
    EXPECT_NE(checkVersionResource(exe, "1.2.3.4", "1.2.0.0", {{"CompanyName", "orvelcraft"}}), "");
}

TEST(PackedResources, ChecksumIsTheOneWindowsComputes) {
    InstallDir dir;
    configure(dir, plmpack::ExecutionLevel::asInvoker, plmpack::DpiAwareness::unaware);
    ASSERT_TRUE(dir.pack());
    DWORD header = 0, computed = 0;
    ASSERT_EQ(MapFileAndCheckSumW(dir.exePath().c_str(), &header, &computed), DWORD(CHECKSUM_SUCCESS));
    EXPECT_NE(header, 0u);
    EXPECT_EQ(header, computed);
}

TEST(PackedResources, PackedLauncherServesAsStubAgain) {
    InstallDir first;
    configure(first, plmpack::ExecutionLevel::asInvoker, plmpack::DpiAwareness::unaware);
    ASSERT_TRUE(first.pack());
    const std::vector<uint8_t> packed = readBytes(first.exePath());

    InstallDir second;
    second.config.resources.splash = fixtures::makePng(10, 10, 9);
    std::vector<uint8_t> exe;
    std::string error;
    ASSERT_TRUE(plmpack::buildExecutable(packed, second.config, exe, error)) << error;
    ASSERT_TRUE(writeBytes(second.exePath(), std::string(exe.begin(), exe.end())));
    second.installRuntime();
    // Rewritten in place: no further section, the first packing's icon stays.
    EXPECT_EQ(lastSection(exe).count, lastSection(packed).count);
    EXPECT_EQ(checkSplashResource(second.exePath(), *second.config.resources.splash), "");
    EXPECT_EQ(checkIconResource(second.exePath(), *first.config.resources.icon), "");
    const ProcessResult r = runLogged(second);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(contains(second.logLines(), "working directory unchanged")) << second.logText();
}

}  // namespace
