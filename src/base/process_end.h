// The one list of what runs at the end of a run, however it ended: main
// returned (and DestroyJavaVM came back), System.exit ran through the JVM's
// exit hook, the JVM's fatal error reached its abort hook, or the launcher
// ended the run itself through exitLauncher. The layers above register
// their part once, before the JVM is created: the clean-up of what the run
// left, a restart of the program, the final report of a service. Each hook
// gets the reason and may change the exit code.
#pragma once

#include <atomic>

enum class EndReason {
    MainReturned,
    SystemExit,
    // The code is kJvmFatalErrorExitCode; a program's System.exit with the
    // same number still has the reason SystemExit.
    JvmFatalError,
    // exitLauncher: an error of the launcher, a service's stop timeout, or a
    // later start that handed over to the running instance (code 0).
    LauncherExit,
};

// Main returned or System.exit: the JVM ended as it meant to.
inline bool endedNormally(EndReason reason) {
    return reason == EndReason::MainReturned || reason == EndReason::SystemExit;
}

// Cleanup hooks see the code of this run's own end; a Restart hook may
// replace it with the code of the run it started; Report hooks see the final
// code.
enum class EndStage { Cleanup, Restart, Report };

using EndHook = void (*)(EndReason reason, int& exitCode);

class EndHooks {
public:
    // Slots per stage, so that registering never allocates.
    static constexpr int kSlots = 4;
    static constexpr int kStages = 3;

    // False when the stage has no free slot (the hook is not added).
    bool add(EndStage stage, EndHook hook);
    bool any() const;
    // Runs the Cleanup hooks, then the Restart hooks, then the Report hooks,
    // each stage in the order they were added, and returns the final exit
    // code. The hooks run once: a later call, from any thread or from a hook
    // itself, runs none and returns its own code.
    int run(EndReason reason, int exitCode);

private:
    struct Stage {
        EndHook hooks[kSlots] = {};
        int count = 0;
    };
    Stage stages_[kStages];
    std::atomic<bool> ended_{false};
};

// The launcher's own list.
bool addEndHook(EndStage stage, EndHook hook);
bool hasEndHooks();
int runEndHooks(EndReason reason, int exitCode);
