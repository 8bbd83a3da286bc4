#include "base/process_end.h"

namespace {

EndHooks launcherEndHooks;

}  // namespace

bool EndHooks::add(EndStage stage, EndHook hook) {
    Stage& hooks = stages_[int(stage)];
    if (hook == nullptr || hooks.count == kSlots) return false;
    hooks.hooks[hooks.count++] = hook;
    return true;
}

bool EndHooks::any() const {
    for (const Stage& hooks : stages_) {
        if (hooks.count > 0) return true;
    }
    return false;
}

int EndHooks::run(EndReason reason, int exitCode) {
    // System.exit on one thread and the end of main, or a fatal error, on
    // another must not both clean up or restart.
    if (ended_.exchange(true)) return exitCode;
    for (const Stage& hooks : stages_) {
        for (int i = 0; i < hooks.count; ++i) hooks.hooks[i](reason, exitCode);
    }
    return exitCode;
}

bool addEndHook(EndStage stage, EndHook hook) { return launcherEndHooks.add(stage, hook); }
bool hasEndHooks() { return launcherEndHooks.any(); }
int runEndHooks(EndReason reason, int exitCode) { return launcherEndHooks.run(reason, exitCode); }
