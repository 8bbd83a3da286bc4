// Every in-process test runs against registry roots of its own: for the
// test's duration the process's HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
// stand for two fresh keys below the user's real key, so a test may write
// and delete the machine's JavaSoft, vendor and cache keys without meeting
// another program of the suite. Only the test program redirects: the
// launcher's code under test reads the predefined keys as it always does.
#pragma once
#include <gtest/gtest.h>

#include <string>

// The running test's roots, below the real user key ("Software\\pluma-tests\\..."),
// holding "machine" and "user"; empty outside a test.
const std::string& privateRegistryRoot();

class PrivateRegistryListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
};
