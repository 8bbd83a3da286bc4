// The options the launcher's own builder gives a JVM for its startup
// archive, for the checks and benchmarks that hand them to a real JVM on
// this machine. Usage:
//   startup_cache_options MODE JAVA_VERSION BASE_ARCHIVE(0|1) ARCHIVE
// MODE is auto, off or aot; ARCHIVE the archive's full name. Prints
// "none <reason>", or "write <temporary name>" or "use" as the launcher
// decides (an ARCHIVE that is there is used, as the launcher uses it),
// then one option a line. Exit code 0, 2 for a wrong call.
#include <cstdio>
#include <cstring>
#include <string>

#include "launch/startup_cache_plan.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: startup_cache_options auto|off|aot JAVA_VERSION 0|1 ARCHIVE\n");
        return 2;
    }
    StartupCacheFacts facts;
    const std::string mode = argv[1];
    facts.mode = mode == "off" ? StartupCacheMode::off : mode == "aot" ? StartupCacheMode::aot
                                                                       : StartupCacheMode::automatic;
    facts.javaMajor = javaMajorVersion(argv[2]);
    facts.baseArchive = std::strcmp(argv[3], "1") == 0;
    const std::string archive = argv[4];
    FILE* existing = std::fopen(archive.c_str(), "rb");
    facts.archivePresent = existing != nullptr;
    if (existing) std::fclose(existing);
    const StartupCachePlan plan = planStartupCache(facts);
    std::string given = archive;
    if (plan.action == StartupCacheAction::None) {
        std::printf("none %s\n", plan.reason);
        return 0;
    }
    if (plan.action == StartupCacheAction::Write) {
        const size_t slash = archive.find_last_of('/') + 1;
        given = archive.substr(0, slash) + archivePartName(archive.substr(slash), 4242);
        std::printf("write %s\n", given.c_str());
    } else {
        std::printf("use\n");
    }
    for (const std::string& option : startupCacheOptions(plan, given)) std::printf("%s\n", option.c_str());
    return 0;
}
