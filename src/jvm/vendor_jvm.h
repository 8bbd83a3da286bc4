// Installed runtimes of current Java vendors (search letter V): the homes
// their installers record in the registry, machine then user, and the
// folders where installers and unzipping users put them.
#pragma once
#include <vector>

#include "jvm/runtime_candidates.h"
#include "jvm/version.h"

// Collects every installed runtime into candidates and tests each one (the
// JDK rule, the version range, javaw.exe for a GUI application). Returns
// those that pass, with their java.exe paths and versions, in the order to
// try them: newest first, ties by vendor.
std::vector<const RuntimeCandidate*> findVendorJvms(std::vector<RuntimeCandidate>& candidates,
                                                    const VersionComponents& min, const VersionComponents& max);
