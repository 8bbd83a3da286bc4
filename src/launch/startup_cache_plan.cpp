#include "launch/startup_cache_plan.h"

#include <utility>

#include "config/extraction_cache_text.h"

namespace {

constexpr uint32_t kDynamicArchiveMagic = 0xf00baba8u;
constexpr uint32_t kStaticArchiveMagic = 0xf00baba2u;  // the AOT cache has the static archive's layout
constexpr char kPartMark[] = ".plmpart";

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "<stem>.<extension>" split at the last dot; false without one.
bool splitExtension(const std::string& name, std::string& stem, std::string& extension) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    stem = name.substr(0, dot);
    extension = name.substr(dot);
    return true;
}

bool isArchiveExtension(const std::string& extension) { return extension == ".jsa" || extension == ".aot"; }

}  // namespace

StartupCachePlan planStartupCache(const StartupCacheFacts& facts) {
    StartupCachePlan plan;
    if (facts.mode == StartupCacheMode::off) {
        plan.reason = "switched off";
    } else if (facts.javaMajor == 0) {
        plan.reason = "the runtime's version is unknown";
    } else if (facts.javaMajor < kFirstArchiveJava) {
        plan.reason = "the runtime is older than Java 13";
    } else if (!facts.baseArchive) {
        plan.reason = "the runtime has no base archive";
    } else if (facts.elevated) {
        plan.reason = "the process is elevated";
    } else if (!facts.stableClassPath) {
        plan.reason = "the class path holds this run's own folder";
    } else if (!facts.folderUsable) {
        plan.reason = "the per-user folder cannot be used";
    } else {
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
    size_t i = 0;
    auto number = [&]() {
        int value = 0;
        const size_t start = i;
        while (i < version.size() && version[i] >= '0' && version[i] <= '9' && value < 100000) {
            value = value * 10 + (version[i++] - '0');
        }
        return i == start ? -1 : value;
    };
    const int first = number();
    if (first < 0) return 0;
    if (first != 1 || i >= version.size() || version[i] != '.') return first;
    ++i;
    const int second = number();
    return second < 0 ? first : second;
}

bool isArchiveKeyOption(const std::string& option) {
    if (!startsWith(option, "-X")) return false;
    for (const char* own : {"-XX:ArchiveClassesAtExit=", "-XX:SharedArchiveFile=", "-XX:AOTCache=",
                            "-XX:AOTCacheOutput=", "-Xlog:"}) {
        if (startsWith(option, own)) return false;
    }
    return true;
}

void ArchiveKey::addByte(uint8_t byte) {
    hash_ ^= byte;
    hash_ *= 1099511628211ull;
}

void ArchiveKey::add(const std::string& piece) {
    for (char c : piece) addByte(uint8_t(c));
    addByte(0);
    addByte(0xff);
}

void ArchiveKey::add(uint64_t number) {
    for (int i = 0; i < 8; ++i) addByte(uint8_t(number >> (8 * i)));
    addByte(0);
    addByte(0xfe);
}

std::string ArchiveKey::hex() const {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 0; i < 16; ++i) out[size_t(i)] = digits[(hash_ >> (60 - 4 * i)) & 0xf];
    return out;
}

std::string archiveFileName(const std::string& appName, const std::string& keyHex, bool aot) {
    const std::string stem = cacheFolderName(appName, keyHex);
    return stem.empty() ? stem : stem + (aot ? ".aot" : ".jsa");
}

std::string archivePartName(const std::string& fileName, uint32_t processId) {
    std::string stem, extension;
    if (!splitExtension(fileName, stem, extension)) return std::string();
    return stem + kPartMark + std::to_string(processId) + extension;
}

bool archivePartProcess(const std::string& name, const std::string& ownFileName, uint32_t& processId) {
    std::string ownStem, ownExtension, stem, extension;
    // The one-step AOT cache records "<temporary name>.config" first and removes it when done.
    const std::string withoutConfig =
        name.size() > 7 && name.compare(name.size() - 7, 7, ".config") == 0 ? name.substr(0, name.size() - 7) : name;
    if (!splitExtension(ownFileName, ownStem, ownExtension) || !splitExtension(withoutConfig, stem, extension) ||
        !isArchiveExtension(extension)) {
        return false;
    }
    const size_t mark = stem.rfind(kPartMark);
    if (mark == std::string::npos) return false;
    const std::string archiveStem = stem.substr(0, mark);
    if (archiveStem != ownStem && !isOtherCacheVersion(archiveStem, ownStem)) return false;
    const std::string digits = stem.substr(mark + sizeof kPartMark - 1);
    if (digits.empty() || digits.size() > 10) return false;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > 0xffffffffull) return false;
    processId = uint32_t(value);
    return true;
}

bool isOtherArchive(const std::string& name, const std::string& ownFileName) {
    std::string ownStem, ownExtension, stem, extension;
    if (!splitExtension(ownFileName, ownStem, ownExtension) || !splitExtension(name, stem, extension) ||
        !isArchiveExtension(extension)) {
        return false;
    }
    return name != ownFileName && (stem == ownStem || isOtherCacheVersion(stem, ownStem));
}

uint64_t archiveStamp(uint64_t size) { return kCachedFileStamp + size; }

bool archiveLooksWhole(const uint8_t* header, size_t count, bool aot, uint64_t size, uint64_t lastWrite) {
    if (header == nullptr || count < kArchiveHeaderBytes || lastWrite != archiveStamp(size)) return false;
    const uint32_t magic = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                           uint32_t(header[3]) << 24;
    return magic == (aot ? kStaticArchiveMagic : kDynamicArchiveMagic);
}

std::vector<std::string> archivesToRemove(std::vector<ArchiveFile> files, const std::string& ownFileName,
                                          size_t kept) {
    std::vector<ArchiveFile> others;
    for (ArchiveFile& file : files) {
        if (isOtherArchive(file.name, ownFileName)) others.push_back(std::move(file));
    }
    // The own archive (there or about to be written) takes one place; the newest others the rest.
    // Newest first (a few files: an insertion sort, no library sort in the stub).
    for (size_t i = 1; i < others.size(); ++i) {
        for (size_t j = i; j > 0 && others[j].lastWrite > others[j - 1].lastWrite; --j) {
            std::swap(others[j], others[j - 1]);
        }
    }
    std::vector<std::string> remove;
    for (size_t i = 0; i < others.size(); ++i) {
        if (i + 1 >= kept) remove.push_back(others[i].name);
    }
    return remove;
}
