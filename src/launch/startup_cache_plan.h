// The rules of the startup cache (a class-data sharing archive of the
// application's classes, kept per user) that need no system call: which
// runtime gets one, the key that names it, the JVM options that write or use
// it, and which older archives go. The launcher gathers the facts
// (launch/startup_cache.cpp); a host test gives the options this builds to
// real runtimes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Key 3310 ([java] startup_cache): "auto" (also when the key is absent), "off", "aot".
namespace StartupCacheMode {
constexpr int automatic = 0;
constexpr int off = 1;
constexpr int aot = 2;
}  // namespace StartupCacheMode

// The first release with the dynamic archive, and the first with the one-step AOT cache.
constexpr int kFirstArchiveJava = 13;
constexpr int kFirstAotCacheJava = 25;
// Archives of one application kept in the folder: this start's and the one before.
constexpr size_t kKeptArchives = 2;
// The folder below the cache root that holds the archives of every application.
constexpr char kStartupCacheFolder[] = "startup";

// What the launcher knows when it decides.
struct StartupCacheFacts {
    int mode = StartupCacheMode::automatic;
    int javaMajor = 0;             // 0: unknown
    bool baseArchive = false;      // the runtime's classes.jsa beside its jvm.dll
    bool elevated = false;         // elevated processes neither read nor write per-user archives
    bool stableClassPath = true;   // false: an entry lies in this run's own folder
    bool ownSharingOptions = false;  // the configured options choose class sharing themselves
    bool folderUsable = true;      // the per-user folder exists and is private
    bool archivePresent = false;   // the archive of this key exists and its header is one
};

enum class StartupCacheAction { None, Write, Use };

struct StartupCachePlan {
    StartupCacheAction action = StartupCacheAction::None;
    bool aot = false;              // the AOT cache instead of the dynamic archive
    const char* reason = "";       // why none, for the log
};

StartupCachePlan planStartupCache(const StartupCacheFacts& facts);

// The options for the plan: the archive to write (its temporary name) or to
// use, and always the switches that keep a rejected archive quiet. Empty for
// no action. Never -Xshare:on: with it a rejected archive stops the JVM.
std::vector<std::string> startupCacheOptions(const StartupCachePlan& plan, const std::string& archivePath);

// The major version of a version text: 8 for "1.8.0_392", 17 for "17.0.2",
// 0 when the text starts with no number.
int javaMajorVersion(const std::string& version);

// True for the accounts services run as (LocalSystem, LocalService,
// NetworkService, a virtual service account NT SERVICE\...), by their SID's
// text: their profile is no user's to write, so such a process keeps its
// archives in its own folder although its token counts as elevated.
bool isServiceAccountSid(const std::wstring& sid);

// True for an option with which the configuration chooses class sharing
// itself (its own archive, -Xshare:off, ...): the launcher then adds none.
bool isSharingOption(const std::string& option);

// True for an option that changes what an archive holds or whether the JVM
// accepts it: every -X and -XX option (heap layout, collector, ...), except
// those of the archive itself.
bool isArchiveKeyOption(const std::string& option);

// A 64-bit FNV-1a over the pieces, each followed by a separator, so that
// ["ab","c"] and ["a","bc"] differ. Identity, not secrecy: the folder is private.
class ArchiveKey {
public:
    void add(const std::string& piece);
    void add(uint64_t number);
    // 16 lower-case hexadecimal digits.
    std::string hex() const;

private:
    uint64_t hash_ = 14695981039346656037ull;
    void addByte(uint8_t byte);
};

// "<application part>-<16 hex>.jsa" (".aot" for the AOT cache), the
// application part as the extraction cache names its folders.
std::string archiveFileName(const std::string& appName, const std::string& keyHex, bool aot);
// The temporary name a first start writes to: "<stem>.plmpart<pid>.jsa".
std::string archivePartName(const std::string& fileName, uint32_t processId);
// The process id of a temporary name of fileName's application, or false for any other name.
bool archivePartProcess(const std::string& name, const std::string& ownFileName, uint32_t& processId);
// True for the archive name of the same application under another key (either kind).
bool isOtherArchive(const std::string& name, const std::string& ownFileName);

// The last-write time the launcher gives an archive it keeps: the
// extraction cache's fixed time plus the size, so that a file that was
// written to, cut or replaced since shows it in its size and time alone.
uint64_t archiveStamp(uint64_t size);
// True for an archive as the launcher kept it: the magic HotSpot writes
// first (of a dynamic archive, or of the AOT cache), and the stamp of its
// size. Anything else is removed before the JVM sees it (a cut archive
// crashes some JVMs).
bool archiveLooksWhole(const uint8_t* header, size_t count, bool aot, uint64_t size, uint64_t lastWrite);
constexpr size_t kArchiveHeaderBytes = 4;

struct ArchiveFile {
    std::string name;
    uint64_t lastWrite = 0;
};
// The archives to remove: the application's others beyond the newest
// kept - 1, so that with the own one (there or about to be written) kept stay.
std::vector<std::string> archivesToRemove(std::vector<ArchiveFile> files, const std::string& ownFileName,
                                          size_t kept = kKeptArchives);
