// The running instance's process-id record as a later start reads it from
// the registry: a value of any type is a process id only when it is exactly
// four bytes long (instance_text_test.cpp has the decoding of the bytes;
// instance_test.cpp the later start that finds no process id end to end).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "instance/single_instance.h"

namespace {

constexpr char kPidRecordKey[] = "SOFTWARE\\orvelcraft\\pluma\\pids";

void setRecord(DWORD type, const std::string& data) {
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kPidRecordKey, instanceKey().c_str(), type, data.data(),
                              DWORD(data.size())),
              ERROR_SUCCESS);
}

std::string bytesOf(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

TEST(PidRecord, OnlyAValueOfFourBytesIsRead) {
    const std::string id = bytesOf(4242);
    struct {
        const char* name;
        DWORD type;
        std::string data;
        DWORD pid;
    } cases[] = {
        {"REG_DWORD", REG_DWORD, id, 4242},
        {"REG_BINARY of 4 bytes", REG_BINARY, id, 4242},
        {"REG_DWORD of 0", REG_DWORD, bytesOf(0), 0},
        {"REG_SZ of 9 bytes", REG_SZ, std::string("12345678\0", 9), 0},
        {"REG_QWORD", REG_QWORD, id + std::string(4, '\0'), 0},
        {"REG_BINARY of 2 bytes", REG_BINARY, id.substr(0, 2), 0},
        {"empty REG_BINARY", REG_BINARY, "", 0},
    };
    // Neither the key nor a value.
    EXPECT_EQ(readInstancePid(), 0u);
    for (const auto& c : cases) {
        setRecord(c.type, c.data);
        EXPECT_EQ(readInstancePid(), c.pid) << c.name;
    }
    // The key without this executable's value.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kPidRecordKey, instanceKey().c_str());
    EXPECT_EQ(readInstancePid(), 0u);
}

}  // namespace
