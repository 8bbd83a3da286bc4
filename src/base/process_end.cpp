#include "base/process_end.h"

namespace {

ProcessEndHooks launcherEndHooks;

}  // namespace

bool ProcessEndHooks::add(EndStage stage, ProcessEndHook hook) {
    Stage& hooks = stages_[int(stage)];
    if (hook == nullptr || hooks.count == kSlots) return false;
    hooks.hooks[hooks.count++] = hook;
    return true;
}

bool ProcessEndHooks::any() const {
    for (const Stage& hooks : stages_) {
        if (hooks.count > 0) return true;
    }
    return false;
}

int ProcessEndHooks::run(int exitCode) {
    // System.exit on one thread and the end of main on another must not both
    // clean up or restart.
    if (ended_.exchange(true)) return exitCode;
    for (const Stage& hooks : stages_) {
        for (int i = 0; i < hooks.count; ++i) hooks.hooks[i](exitCode);
    }
    return exitCode;
}

bool addProcessEndHook(EndStage stage, ProcessEndHook hook) { return launcherEndHooks.add(stage, hook); }
bool hasProcessEndHooks() { return launcherEndHooks.any(); }
int runProcessEndHooks(int exitCode) { return launcherEndHooks.run(exitCode); }
