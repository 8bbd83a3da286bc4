/*
 * Decides whether a start writes, uses or does without a class sharing archive, and derives the
 * key, names, options and checks that go with it. planStartupCache turns the gathered facts into a
 * plan, which startupCacheOptions turns into JVM options. The launcher plans twice: first to learn
 * the archive's kind, which enters its key and file name, then again once it knows about the
 * archive and its folder. Folder entries are recognised through parseArchiveName, on which both
 * the removal of temporary files and the choice of old archives rest.
 */
#include "launch/startup_cache_plan.h"

#include <utility>

#include "config/extraction_cache_text.h"
#include "jvm/version.h"

namespace {

constexpr uint32_t kDynamicArchiveMagic = 0xf00baba8u;
constexpr uint32_t kStaticArchiveMagic = 0xf00baba2u;  // the AOT cache has the static archive's layout
constexpr char kPartMark[] = ".plmpart";

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The first condition that holds supplies the logged reason; whichever it is, the action stays
// None. The order therefore affects only the text.
StartupCachePlan planStartupCache(const StartupCacheFacts& facts) {
    StartupCachePlan plan;
    if (facts.mode == StartupCacheMode::off) {
        plan.reason = "switched off";
    } else if (facts.javaMajor == 0) {
        plan.reason = "the runtime's version is unknown";
    } else if (facts.javaMajor < kFirstArchiveJava) {
        plan.reason = "the runtime is older than Java 13";
    } else if (facts.ownSharingOptions) {
        plan.reason = "the options choose class sharing themselves";
    } else if (!facts.baseArchive) {
        plan.reason = "the runtime has no base archive";
    } else if (facts.elevated) {
        plan.reason = "the process is elevated";
    } else if (!facts.stableClassPath) {
        plan.reason = "the class path holds this run's own folder";
    } else if (!facts.folderUsable) {
        plan.reason = "the per-user folder cannot be used";
    } else {
        // Mode aot on Java 13 to 24 falls back to the dynamic archive instead of going without
        // one.
        plan.aot = facts.mode == StartupCacheMode::aot && facts.javaMajor >= kFirstAotCacheJava;
        plan.action = facts.archivePresent ? StartupCacheAction::Use : StartupCacheAction::Write;
    }
    return plan;
}

std::vector<std::string> startupCacheOptions(const StartupCachePlan& plan, const std::string& archivePath) {
    std::vector<std::string> options;
    if (plan.action == StartupCacheAction::None || archivePath.empty()) return options;
    const bool write = plan.action == StartupCacheAction::Write;
    if (plan.aot) {
        options.push_back((write ? "-XX:AOTCacheOutput=" : "-XX:AOTCache=") + archivePath);
    } else {
        options.push_back((write ? "-XX:ArchiveClassesAtExit=" : "-XX:SharedArchiveFile=") + archivePath);
    }
    options.push_back("-Xlog:cds=off");
    options.push_back("-Xlog:cds+dynamic=off");
    if (plan.aot) options.push_back("-Xlog:aot=off");
    return options;
}

int javaMajorVersion(const std::string& version) {
    // Examples: "1.8.0_392" has the parts 1 and 8 and gives 8, "17.0.2" gives 17, and a lone "1"
    // stays 1. The result 0 makes the plan refuse an archive.
    if (version.empty() || version[0] < '0' || version[0] > '9') return 0;
    VersionComponents parts;
    parseVersion(version, parts);
    // Java 8 and older call themselves 1.x.
    return parts[0] == 1 && parts.size() > 1 ? parts[1] : parts[0];
}

bool isServiceAccountSid(const std::wstring& sid) {
    // The first three are complete SIDs and must match entirely. The last is a prefix, since each
    // virtual service account has its own numbers after it.
    return sid == L"S-1-5-18" || sid == L"S-1-5-19" || sid == L"S-1-5-20" || sid.rfind(L"S-1-5-80-", 0) == 0;
}

bool isSharingOption(const std::string& option) {
    // "-XX:AOTCache" has no equals sign here, so that it also covers -XX:AOTCacheOutput=.
    for (const char* own : {"-XX:ArchiveClassesAtExit=", "-XX:SharedArchiveFile=", "-XX:AOTCache", "-XX:AOTMode=",
                            "-XX:AOTConfiguration=", "-XX:+AutoCreateSharedArchive", "-Xshare:"}) {
        if (startsWith(option, own)) return true;
    }
    return false;
}

bool isArchiveKeyOption(const std::string& option) {
    // The prefix takes in -XX options as well. A -D option is not part of the key through this
    // test; the launcher adds the class path, which is one, separately.
    if (!startsWith(option, "-X")) return false;
    for (const char* own : {"-XX:ArchiveClassesAtExit=", "-XX:SharedArchiveFile=", "-XX:AOTCache=",
                            "-XX:AOTCacheOutput=", "-Xlog:"}) {
        if (startsWith(option, own)) return false;
    }
    return true;
}

void ArchiveKey::addByte(uint8_t byte) {
    // FNV-1a needs the XOR before the multiplication, and the product wraps modulo 2^64. Any
    // change here gives other keys, so archives already kept are no longer found.
    hash_ ^= byte;
    hash_ *= 1099511628211ull;
}

void ArchiveKey::add(const std::string& piece) {
    for (char c : piece) addByte(uint8_t(c));
    // Text ends with 0, 0xff and a number with 0, 0xfe, so the two kinds stay apart even when
    // their bytes are equal. An empty piece still changes the hash.
    addByte(0);
    addByte(0xff);
}

void ArchiveKey::add(uint64_t number) {
    // Eight bytes, lowest first, whatever the number's size.
    for (int i = 0; i < 8; ++i) addByte(uint8_t(number >> (8 * i)));
    addByte(0);
    addByte(0xfe);
}

std::string ArchiveKey::hex() const {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // The highest four bits come first: i = 0 shifts by 60, i = 15 by 0. Leading zeros stay, which
    // keeps the length fixed.
    for (int i = 0; i < 16; ++i) out[size_t(i)] = digits[(hash_ >> (60 - 4 * i)) & 0xf];
    return out;
}

std::string archiveFileName(const std::string& appName, const std::string& keyHex, bool aot) {
    // An empty stem is passed on without an ending, and the launcher then treats the folder as
    // unusable.
    const std::string stem = cacheFolderName(appName, keyHex);
    return stem.empty() ? stem : stem + (aot ? ".aot" : ".jsa");
}

std::string archivePartName(const std::string& fileName, uint32_t processId) {
    if (fileName.size() < 4) return std::string();
    // Both endings, ".jsa" and ".aot", have four characters. The mark goes before the ending, so
    // "app.jsa" for process 1234 becomes "app.plmpart1234.jsa".
    const size_t stem = fileName.size() - 4;
    return fileName.substr(0, stem) + kPartMark + std::to_string(processId) + fileName.substr(stem);
}

namespace {

// An archive name of the own application: "<application part>-<16 hex>",
// then ".plmpart<pid>" for a temporary one, then ".jsa" or ".aot", then
// ".config" for the AOT cache's record. False for any other name.
struct ArchiveName {
    bool part = false;
    // 64 bits wide, so that ten digits fit before the range check; stays 0 for a name without a
    // process id.
    uint64_t process = 0;
};
bool parseArchiveName(std::string name, const std::string& ownFileName, ArchiveName& out) {
    // This wraps for a name shorter than four characters, so the size test has to remain the first
    // operand of the condition below.
    const size_t ownStem = ownFileName.size() - 4;  // ".jsa" or ".aot"
    if (ownFileName.size() < 4 || name.compare(0, ownStem - kCacheHashChars, ownFileName, 0,
                                                ownStem - kCacheHashChars) != 0) {
        return false;
    }
    const auto endsWith = [&](const char* end, size_t n) {
        return name.size() >= n && name.compare(name.size() - n, n, end) == 0;
    };
    // The endings come off from the right: "<stem>.plmpart1234.aot.config" loses ".config", then
    // ".aot", then the mark with its digits, leaving the stem and process 1234.
    if (endsWith(".config", 7)) {
        name.resize(name.size() - 7);
        out.part = true;
    }
    if (!endsWith(".jsa", 4) && !endsWith(".aot", 4)) return false;
    name.resize(name.size() - 4);
    const size_t mark = name.find(kPartMark, ownStem);
    if (mark != std::string::npos) {
        // sizeof counts the terminating zero, hence the - 1. Ten digits are enough for 4294967295,
        // the largest 32-bit id; larger ten-digit numbers are refused after the loop.
        const size_t digits = name.size() - mark - (sizeof kPartMark - 1);
        if (digits == 0 || digits > 10) return false;
        for (size_t i = mark + sizeof kPartMark - 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
            out.process = out.process * 10 + uint64_t(name[i] - '0');
        }
        if (out.process > 0xffffffffull) return false;
        name.resize(mark);
        out.part = true;
    } else if (out.part) {
        return false;  // a record without a temporary name is no one's
    }
    // What remains must be as long as the own stem, and be either that stem or one
    // isOtherCacheVersion accepts. The ending is gone by now, so .jsa and .aot names of the
    // application both pass.
    return name.size() == ownStem &&
           (name.compare(0, ownStem, ownFileName, 0, ownStem) == 0 || isOtherCacheVersion(name, ownFileName.substr(0, ownStem)));
}

}  // namespace

bool archivePartProcess(const std::string& name, const std::string& ownFileName, uint32_t& processId) {
    ArchiveName parsed;
    // Temporary names under the own key match too, including the one of this process, so the
    // caller has to compare the process id before it deletes.
    if (!parseArchiveName(name, ownFileName, parsed) || !parsed.part) return false;
    processId = uint32_t(parsed.process);
    return true;
}

bool isOtherArchive(const std::string& name, const std::string& ownFileName) {
    ArchiveName parsed;
    // The same stem with the other ending also counts as another archive.
    return name != ownFileName && parseArchiveName(name, ownFileName, parsed) && !parsed.part;
}

// A file kept at 5000 bytes and later cut to 4000 still carries the stamp for 5000 unless its time
// changed too, and so fails the comparison in archiveLooksWhole.
uint64_t archiveStamp(uint64_t size) { return kCachedFileStamp + size; }

bool archiveLooksWhole(const uint8_t* header, size_t count, bool aot, uint64_t size, uint64_t lastWrite) {
    if (header == nullptr || count < kArchiveHeaderBytes || lastWrite != archiveStamp(size)) return false;
    // Put together lowest byte first: a file starting with a8 ba 0b f0 yields 0xf00baba8, the
    // dynamic archive's magic.
    const uint32_t magic = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                           uint32_t(header[3]) << 24;
    return magic == (aot ? kStaticArchiveMagic : kDynamicArchiveMagic);
}

std::vector<std::string> archivesToRemove(std::vector<ArchiveFile> files, const std::string& ownFileName,
                                          size_t kept) {
    std::vector<ArchiveFile> others;
    for (ArchiveFile& file : files) {
        // Drops the own archive, which the launcher's list may contain, so it is neither counted
        // among the others nor removed.
        if (isOtherArchive(file.name, ownFileName)) others.push_back(std::move(file));
    }
    // The own archive (there or about to be written) takes one place; the newest others the rest.
    // Newest first (a few files: an insertion sort, no library sort in the stub).
    for (size_t i = 1; i < others.size(); ++i) {
        // The strict comparison leaves files with equal times in the order they came in.
        for (size_t j = i; j > 0 && others[j].lastWrite > others[j - 1].lastWrite; --j) {
            std::swap(others[j], others[j - 1]);
        }
    }
    std::vector<std::string> remove;
    for (size_t i = 0; i < others.size(); ++i) {
        // With kept = 2, index 0 stays and everything from index 1 on goes; with kept 1 or 0 all
        // the others go.
        if (i + 1 >= kept) remove.push_back(others[i].name);
    }
    return remove;
}
