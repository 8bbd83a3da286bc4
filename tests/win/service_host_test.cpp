// The service host's seams that Wine cannot show end to end: the event-log
// entry of an error (Wine keeps no event log), and a dispatcher that cannot
// connect (Wine's connects even outside the service manager).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config_store.h"
#include "format/config_keys.h"
#include "launcher/service_host.h"

namespace {

struct EventCall {
    bool hadSource = false;
    WORD type = 0;
    DWORD eventId = 0;
    std::vector<std::wstring> strings;
};
std::vector<EventCall> events;

BOOL WINAPI recordEvent(HANDLE source, WORD type, WORD, DWORD eventId, PSID, WORD count, DWORD, LPCWSTR* strings,
                        LPVOID) {
    EventCall call;
    call.hadSource = source != nullptr;
    call.type = type;
    call.eventId = eventId;
    for (WORD i = 0; i < count; ++i) call.strings.push_back(strings[i]);
    events.push_back(call);
    return TRUE;
}

int bodyRuns = 0;
DWORD bodyThread = 0;
void body() {
    ++bodyRuns;
    bodyThread = GetCurrentThreadId();
}

DWORD dispatcherError = 0;
BOOL WINAPI failingDispatcher(const SERVICE_TABLE_ENTRYW* table) {
    EXPECT_NE(table[0].lpServiceName, nullptr);
    EXPECT_EQ(table[1].lpServiceName, nullptr);
    SetLastError(dispatcherError);
    return FALSE;
}

TEST(ServiceHost, AnErrorIsOneEventLogEntryWithItsText) {
    events.clear();
    const ReportEventFunction real = reportEventFunction;
    reportEventFunction = recordEvent;
    reportServiceError(L"No JVM could be found on your system.");
    reportEventFunction = real;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].hadSource);
    EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(events[0].eventId, kServiceErrorEvent);
    EXPECT_EQ(events[0].strings, (std::vector<std::wstring>{L"No JVM could be found on your system."}));
}

// Outside the service manager the application runs here, on the calling
// thread; any other failure of the dispatcher ends with 1 and runs nothing.
TEST(ServiceHost, WithoutTheServiceManagerTheApplicationRunsInTheForeground) {
    struct {
        DWORD error;
        int runs;
        int exitCode;
    } cases[] = {{ERROR_INVALID_DATA, 0, 1}, {ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, 1, 0}};
    for (const auto& c : cases) {
        bodyRuns = 0;
        bodyThread = 0;
        dispatcherError = c.error;
        EXPECT_EQ(runService(body, failingDispatcher), c.exitCode) << c.error;
        EXPECT_EQ(bodyRuns, c.runs) << c.error;
        if (c.runs) EXPECT_EQ(bodyThread, GetCurrentThreadId());
    }
}

}  // namespace
