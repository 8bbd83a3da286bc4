// What runs once the Java program has ended, whichever way it ended: main
// returned and DestroyJavaVM came back, or System.exit ran through the
// JVM's exit hook. The layers above register their part before the JVM is
// created: the clean-up of what the run left, a restart of the program, the
// final report of a service. Each hook may change the exit code.
#pragma once

#include <atomic>

enum class EndStage { Cleanup, Restart, Report };

using ProcessEndHook = void (*)(int& exitCode);

class ProcessEndHooks {
public:
    // Slots per stage, so that registering never allocates.
    static constexpr int kSlots = 4;
    static constexpr int kStages = 3;

    // False when the stage has no free slot (the hook is not added).
    bool add(EndStage stage, ProcessEndHook hook);
    bool any() const;
    // Runs the Cleanup hooks, then the Restart hooks, then the Report hooks,
    // each stage in the order they were added, and returns the final exit
    // code. The hooks run once: a later call runs none and returns its code.
    int run(int exitCode);

private:
    struct Stage {
        ProcessEndHook hooks[kSlots] = {};
        int count = 0;
    };
    Stage stages_[kStages];
    std::atomic<bool> ended_{false};
};

// The launcher's own list.
bool addProcessEndHook(EndStage stage, ProcessEndHook hook);
bool hasProcessEndHooks();
int runProcessEndHooks(int exitCode);
