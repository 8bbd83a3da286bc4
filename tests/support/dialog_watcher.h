// Watches for message boxes of one process, reads their title and text and
// answers them with a button (needs a display: tests run under Xvfb).
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenDialog {
    std::wstring title;
    std::wstring text;
    std::vector<std::wstring> buttons;  // their texts, in window order
    std::wstring commonControls;        // comctl32.dll loaded in the process then, or empty
};

class DialogWatcher {
public:
    // button: the command id to answer with (IDOK, IDYES, IDNO, ...).
    DialogWatcher(unsigned long processId, int button);
    ~DialogWatcher();
    // Stops watching and returns every dialog seen, in order.
    std::vector<SeenDialog> stop();

private:
    void watch();
    unsigned long processId_;
    int button_;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::vector<SeenDialog> seen_;
    std::vector<void*> answered_;
    std::thread thread_;
};

// True when the tests can show real windows (an X display is set for the emulator).
bool displayAvailable();
// The test runner sets PLUMA_REQUIRE_DISPLAY, so a missing display fails
// there; elsewhere dialog tests are skipped.
bool displayRequired();

#define REQUIRE_DISPLAY()                                                   \
    do {                                                                    \
        if (!displayAvailable()) {                                          \
            if (displayRequired()) FAIL() << "no display for dialog tests"; \
            GTEST_SKIP() << "needs a display (Xvfb)";                       \
        }                                                                   \
    } while (0)
