#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "config/extraction_cache_text.h"
#include "launch/startup_cache_plan.h"

namespace {

using Strings = std::vector<std::string>;

StartupCacheFacts usable() {
    StartupCacheFacts facts;
    facts.javaMajor = 17;
    facts.baseArchive = true;
    return facts;
}

TEST(StartupCachePlan, WhichStartsGetAnArchive) {
    struct Case {
        const char* what;
        StartupCacheFacts facts;
        StartupCacheAction action;
        bool aot;
        std::string reason;
    };
    auto with = [](void (*change)(StartupCacheFacts&)) {
        StartupCacheFacts f = usable();
        change(f);
        return f;
    };
    const Case cases[] = {
        {"first start", usable(), StartupCacheAction::Write, false, ""},
        {"later start", with([](StartupCacheFacts& f) { f.archivePresent = true; }), StartupCacheAction::Use, false, ""},
        {"Java 13", with([](StartupCacheFacts& f) { f.javaMajor = 13; }), StartupCacheAction::Write, false, ""},
        {"Java 12", with([](StartupCacheFacts& f) { f.javaMajor = 12; }), StartupCacheAction::None, false,
         "the runtime is older than Java 13"},
        {"Java 8", with([](StartupCacheFacts& f) { f.javaMajor = 8; }), StartupCacheAction::None, false,
         "the runtime is older than Java 13"},
        {"unknown version", with([](StartupCacheFacts& f) { f.javaMajor = 0; }), StartupCacheAction::None, false,
         "the runtime's version is unknown"},
        {"no base archive", with([](StartupCacheFacts& f) { f.baseArchive = false; }), StartupCacheAction::None, false,
         "the runtime has no base archive"},
        {"off", with([](StartupCacheFacts& f) { f.mode = StartupCacheMode::off; }), StartupCacheAction::None, false,
         "switched off"},
        {"elevated", with([](StartupCacheFacts& f) { f.elevated = true; }), StartupCacheAction::None, false,
         "the process is elevated"},
        {"per-run folder", with([](StartupCacheFacts& f) { f.stableClassPath = false; }), StartupCacheAction::None,
         false, "the class path holds this run's own folder"},
        {"no folder", with([](StartupCacheFacts& f) { f.folderUsable = false; }), StartupCacheAction::None, false,
         "the per-user folder cannot be used"},
        {"own sharing options", with([](StartupCacheFacts& f) { f.ownSharingOptions = true; }),
         StartupCacheAction::None, false, "the options choose class sharing themselves"},
        {"aot on 25", with([](StartupCacheFacts& f) { f.mode = StartupCacheMode::aot, f.javaMajor = 25; }),
         StartupCacheAction::Write, true, ""},
        {"aot on 24 is auto", with([](StartupCacheFacts& f) { f.mode = StartupCacheMode::aot, f.javaMajor = 24; }),
         StartupCacheAction::Write, false, ""},
        {"auto on 25", with([](StartupCacheFacts& f) { f.javaMajor = 25; }), StartupCacheAction::Write, false, ""},
    };
    for (const Case& c : cases) {
        const StartupCachePlan plan = planStartupCache(c.facts);
        EXPECT_EQ(plan.action, c.action) << c.what;
        EXPECT_EQ(plan.aot, c.aot) << c.what;
        EXPECT_EQ(plan.reason, c.reason) << c.what;
    }
}

TEST(StartupCachePlan, OptionsWriteOrUseQuietlyAndNeverInsistOnSharing) {
    struct Case {
        StartupCacheAction action;
        bool aot;
        Strings options;
    } cases[] = {
        {StartupCacheAction::Write, false, {"-XX:ArchiveClassesAtExit=F", "-Xlog:cds=off", "-Xlog:cds+dynamic=off"}},
        {StartupCacheAction::Use, false, {"-XX:SharedArchiveFile=F", "-Xlog:cds=off", "-Xlog:cds+dynamic=off"}},
        {StartupCacheAction::Write, true,
         {"-XX:AOTCacheOutput=F", "-Xlog:cds=off", "-Xlog:cds+dynamic=off", "-Xlog:aot=off"}},
        {StartupCacheAction::Use, true, {"-XX:AOTCache=F", "-Xlog:cds=off", "-Xlog:cds+dynamic=off", "-Xlog:aot=off"}},
        {StartupCacheAction::None, false, {}},
    };
    for (const Case& c : cases) {
        StartupCachePlan plan;
        plan.action = c.action;
        plan.aot = c.aot;
        EXPECT_EQ(startupCacheOptions(plan, "F"), c.options);
    }
    StartupCachePlan plan;
    plan.action = StartupCacheAction::Use;
    EXPECT_TRUE(startupCacheOptions(plan, "").empty());
}

TEST(StartupCachePlan, JavaMajorVersions) {
    const std::pair<const char*, int> cases[] = {
        {"1.8.0_392", 8}, {"1.7.0", 7},  {"17.0.15", 17}, {"25", 25}, {"21-ea", 21},
        {"13.0.1+9", 13}, {"", 0},       {"abc", 0},      {"1", 1},   {"11.0.22", 11},
    };
    for (const auto& [text, major] : cases) EXPECT_EQ(javaMajorVersion(text), major) << text;
}

TEST(StartupCachePlan, ServiceAccountsKeepTheirOwnArchives) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"S-1-5-18", true},                     // LocalSystem
        {L"S-1-5-19", true},                     // LocalService
        {L"S-1-5-20", true},                     // NetworkService
        {L"S-1-5-80-3139157870-2983391045-3678747466-658725712-1809340420", true},  // NT SERVICE\acme
        {L"S-1-5-21-1004336348-1177238915-682003330-1001", false},  // a user
        {L"S-1-5-21-1004336348-1177238915-682003330-500", false},   // the administrator
        {L"S-1-5-180", false},
        {L"S-1-5-1", false},
        {L"", false},
    };
    for (const auto& [sid, service] : cases) {
        EXPECT_EQ(isServiceAccountSid(sid), service) << std::string(sid, sid + std::wcslen(sid));
    }
}

TEST(StartupCachePlan, OptionsThatChooseSharingThemselves) {
    const std::pair<const char*, bool> cases[] = {
        {"-Xshare:off", true},
        {"-Xshare:on", true},
        {"-XX:SharedArchiveFile=app.jsa", true},
        {"-XX:ArchiveClassesAtExit=app.jsa", true},
        {"-XX:+AutoCreateSharedArchive", true},
        {"-XX:AOTCache=app.aot", true},
        {"-XX:AOTCacheOutput=app.aot", true},
        {"-XX:AOTMode=record", true},
        {"-XX:AOTConfiguration=app.conf", true},
        {"-Xss1m", false},
        {"-XX:+UseSerialGC", false},
        {"-Dshare=off", false},
    };
    for (const auto& [option, sharing] : cases) EXPECT_EQ(isSharingOption(option), sharing) << option;
}

TEST(StartupCachePlan, KeyOptionsAreTheJvmsOwnExceptTheArchiveOnes) {
    const std::pair<const char*, bool> cases[] = {
        {"-Xmx512m", true},
        {"-XX:+UseSerialGC", true},
        {"-XX:+UseCompressedOops", true},
        {"-Xss2m", true},
        {"-Dapp.home=x", false},
        {"-Djava.class.path=a.jar", false},
        {"-XX:SharedArchiveFile=a.jsa", false},
        {"-XX:ArchiveClassesAtExit=a.jsa", false},
        {"-XX:AOTCache=a.aot", false},
        {"-Xlog:cds=off", false},
        {"exit", false},
    };
    for (const auto& [option, key] : cases) EXPECT_EQ(isArchiveKeyOption(option), key) << option;
}

TEST(StartupCachePlan, TheKeyTellsEveryPieceApart) {
    auto hexOf = [](const Strings& pieces) {
        ArchiveKey key;
        for (const std::string& p : pieces) key.add(p);
        return key.hex();
    };
    const std::string base = hexOf({"ab", "c"});
    EXPECT_EQ(base.size(), 16u);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hexOf({"ab", "c"}), base);
    EXPECT_NE(hexOf({"a", "bc"}), base);
    EXPECT_NE(hexOf({"abc"}), base);
    EXPECT_NE(hexOf({"ab", "c", ""}), base);
    ArchiveKey small, large;
    small.add(uint64_t(1));
    large.add(uint64_t(256));
    EXPECT_NE(small.hex(), large.hex());
}

TEST(StartupCachePlan, FileNames) {
    // Named as the application's cache folder: its part, its identity, the key.
    const std::string tool = archiveFileName("Acme Tool", "0123456789abcdef99", false);
    EXPECT_EQ(tool, cacheFolderName("Acme Tool", "0123456789abcdef99") + ".jsa");
    EXPECT_EQ(tool.rfind("Acme_Tool-", 0), 0u) << tool;
    EXPECT_EQ(tool.substr(tool.size() - 21), "-0123456789abcdef.jsa") << tool;
    EXPECT_EQ(archiveFileName("Acme", "0123456789abcdef", true), cacheFolderName("Acme", "0123456789abcdef") + ".aot");
    EXPECT_EQ(archiveFileName("Acme", "short", false), "");
    EXPECT_EQ(archivePartName("Acme-0123456789abcdef.jsa", 4242), "Acme-0123456789abcdef.plmpart4242.jsa");

    const std::string own = "Acme-0123456789abcdef.jsa";
    struct Case {
        const char* name;
        bool part;
        uint32_t process;
        bool other;
    } cases[] = {
        {"Acme-0123456789abcdef.plmpart4242.jsa", true, 4242, false},
        {"Acme-fedcba9876543210.plmpart8.jsa", true, 8, false},  // another key's, also this application's
        {"Acme-fedcba9876543210.plmpart8.aot", true, 8, false},
        {"Acme-fedcba9876543210.plmpart8.aot.config", true, 8, false},
        {"Acme-fedcba9876543210.aot.config", false, 0, false},
        {"Acme-0123456789abcdef.plmpart.jsa", false, 0, false},
        {"Acme-0123456789abcdef.plmpart99999999999.jsa", false, 0, false},
        {"Other-0123456789abcdef.plmpart4242.jsa", false, 0, false},
        {"Acme-fedcba9876543210.jsa", false, 0, true},
        {"Acme-fedcba9876543210.aot", false, 0, true},
        {"Acme-0123456789abcdef.jsa", false, 0, false},  // its own
        {"Acme-FEDCBA9876543210.jsa", false, 0, false},
        {"Acme-fedcba9876543210.txt", false, 0, false},
        {"Acme2-fedcba987654321.jsa", false, 0, false},
        {"AcmeX-fedcba9876543210.jsa", false, 0, false},
    };
    for (const Case& c : cases) {
        uint32_t process = 0;
        EXPECT_EQ(archivePartProcess(c.name, own, process), c.part) << c.name;
        if (c.part) EXPECT_EQ(process, c.process) << c.name;
        EXPECT_EQ(isOtherArchive(c.name, own), c.other) << c.name;
    }
}

TEST(StartupCachePlan, AnArchiveLooksWholeWithItsMagicAndTheStampOfItsSize) {
    const uint8_t dynamic[] = {0xa8, 0xab, 0x0b, 0xf0, 1, 2};
    const uint8_t aot[] = {0xa2, 0xab, 0x0b, 0xf0};
    const uint64_t size = 114688;
    const uint64_t stamp = archiveStamp(size);
    struct Case {
        const char* what;
        const uint8_t* header;
        size_t count;
        bool aot;
        uint64_t size, lastWrite;
        bool whole;
    } cases[] = {
        {"dynamic", dynamic, sizeof dynamic, false, size, stamp, true},
        {"AOT cache", aot, sizeof aot, true, size, stamp, true},
        {"dynamic where the AOT cache is wanted", dynamic, sizeof dynamic, true, size, stamp, false},
        {"AOT cache where a dynamic one is wanted", aot, sizeof aot, false, size, stamp, false},
        {"cut, same time", dynamic, sizeof dynamic, false, size - 4096, stamp, false},
        {"written to since", dynamic, sizeof dynamic, false, size, stamp + 10000000, false},
        {"not stamped", dynamic, sizeof dynamic, false, size, 133000000000000000ull, false},
        {"three bytes", dynamic, 3, false, size, stamp, false},
        {"nothing", nullptr, 0, false, size, stamp, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(archiveLooksWhole(c.header, c.count, c.aot, c.size, c.lastWrite), c.whole) << c.what;
    }
    EXPECT_NE(archiveStamp(1), archiveStamp(2));
}

TEST(StartupCachePlan, TheNewestTwoStayAndTheOwnAlways) {
    const std::string own = "Acme-0000000000000003.jsa";
    std::vector<ArchiveFile> files = {
        {"Acme-0000000000000001.jsa", 100}, {"Acme-0000000000000002.jsa", 300}, {"Acme-0000000000000004.aot", 200},
        {own, 50},                           {"Other-0000000000000001.jsa", 1},  {"notes.txt", 1},
    };
    EXPECT_EQ(archivesToRemove(files, own), (Strings{"Acme-0000000000000004.aot", "Acme-0000000000000001.jsa"}));
    // Without the own archive yet (a first start), the newest other stays beside it.
    files.erase(files.begin() + 3);
    EXPECT_EQ(archivesToRemove(files, own), (Strings{"Acme-0000000000000004.aot", "Acme-0000000000000001.jsa"}));
    EXPECT_TRUE(archivesToRemove({{"Acme-0000000000000001.jsa", 1}}, own).empty());
}

}  // namespace
