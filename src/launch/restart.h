// Starting the application again when its Java program ended with one of the
// configured exit codes, or crashed when so configured. A JVM cannot be
// created twice in one process, so the first launcher of a run starts its own
// executable anew (same arguments, working directory, standard handles),
// waits for it and ends with its exit code; only that first launcher
// restarts, the later ones just end with their code.
#pragma once
#include <string>

// The variable that tells a restarted launcher how many restarts came
// before, bound to the launcher that restarted it. The JVM never sees it, so
// that it cannot reach the application's own children; the application
// reads its count from the system property instead (0 at the first start).
constexpr wchar_t kRestartCountVariable[] = L"PLUMA_RESTART_COUNT";
constexpr char kRestartCountProperty[] = "pluma.restartCount";

// Reads the restart keys; in the first launcher, keeps the environment of the
// start (before the launcher changes PATH or sets configured variables) and
// registers the restart at the end of the Java program. Before the JVM.
void prepareRestart();
// The JNI "abort" hook's address when crashes are restarted, else null: the
// JVM calls it on its fatal error.
void* jvmAbortHook();
// "-Dpluma.restartCount=n" when restarts are configured, else empty.
std::string restartCountProperty();
// Removes the variable from the environment; just before the JVM is created.
void hideRestartCount();
