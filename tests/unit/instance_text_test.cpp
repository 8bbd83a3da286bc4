#include <gtest/gtest.h>

#include "instance/instance_text.h"

namespace {

TEST(InstanceText, ObjectNameReplacesBackslashesAndBlanksOnly) {
    struct {
        const char* source;
        const char* name;
    } cases[] = {{"c:\\program files\\app\\app.exe", "c:_program_files_app_app.exe"},
                 {"\\\\server\\share\\a b.exe", "__server_share_a_b.exe"},
                 {"c:/x\ty.exe", "c:/x\ty.exe"},
                 {"", ""}};
    for (const auto& c : cases) {
        std::string target = "prefix\\";
        toObjectName(target, c.source);
        EXPECT_EQ(target, std::string("prefix\\") + c.name) << c.source;
    }
}

TEST(InstanceText, SemaphoreNamesByNamespace) {
    EXPECT_EQ(semaphoreBaseName(false, "c:\\program files\\app\\app.exe"), "Local\\c:_program_files_app_app.exe");
    EXPECT_EQ(semaphoreBaseName(true, "c:\\app.exe"), "Global\\c:_app.exe");
    EXPECT_EQ(numberedSemaphoreName("Local\\c:_app.exe", 0), "Local\\c:_app.exe0");
    EXPECT_EQ(numberedSemaphoreName("Local\\c:_app.exe", kMaxInstanceNumber), "Local\\c:_app.exe100000");
}

TEST(InstanceText, OverlongKeyLeavesRoomForTheNumber) {
    const std::string key(kSemaphoreNameChars * 2, 'a');
    std::string name = numberedSemaphoreName(semaphoreBaseName(true, key), kMaxInstanceNumber);
    EXPECT_EQ(name.size(), kSemaphoreNameChars - 1);
    EXPECT_EQ(name.substr(name.size() - 6), "100000");
    EXPECT_EQ(name.substr(0, 8), "Global\\a");
}

TEST(InstanceText, MailslotNameCarriesTheProcessId) {
    EXPECT_EQ(mailslotNameFor(4242), "\\\\.\\mailslot\\tarnwheel_notification_4242");
    EXPECT_EQ(mailslotNameFor(0), "\\\\.\\mailslot\\tarnwheel_notification_0");
}

struct ArgumentCase {
    const char16_t* commandLine;
    const char16_t* text;
};

class ArgumentText : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentText, FollowsTheProgramName) {
    std::u16string line = GetParam().commandLine;
    EXPECT_TRUE(argumentText(line) == GetParam().text)
        << ::testing::PrintToString(std::wstring(line.begin(), line.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentText,
    ::testing::Values(ArgumentCase{u"\"C:\\a b\\app.exe\" -open file.txt", u"-open file.txt"},
                      ArgumentCase{u"C:\\app\\app.exe -open file.txt", u"-open file.txt"},
                      // Blanks after the name are skipped, trailing ones are kept.
                      ArgumentCase{u"app.exe    x  y  ", u"x  y  "},
                      ArgumentCase{u"app.exe", u""},
                      ArgumentCase{u"app.exe   ", u""},
                      ArgumentCase{u"\"C:\\a b\\app.exe\"", u""},
                      ArgumentCase{u"\"C:\\a b\\app.exe\"   ", u""},
                      // The text starts at the first blank behind the closing quote.
                      ArgumentCase{u"\"C:\\app.exe\"x y", u"y"},
                      // An unmatched leading quote has no program name end.
                      ArgumentCase{u"\"C:\\a b\\app.exe -open", u""},
                      // Tabs are not separators.
                      ArgumentCase{u"app.exe\t-open x", u"x"}, ArgumentCase{u"app.exe\t-open", u""},
                      ArgumentCase{u"", u""}, ArgumentCase{u"\"\" a", u"a"},
                      ArgumentCase{u"app.exe \"quoted arg\" \u00e9", u"\"quoted arg\" \u00e9"}));

TEST(InstanceText, EmptyTextBecomesTheMarker) {
    EXPECT_TRUE(notificationText(std::u16string()) == u"__twl_empty_command_line");
    EXPECT_TRUE(notificationText(std::u16string(u"-open x")) == u"-open x");
    EXPECT_TRUE(notificationText(std::u16string(u" ")) == u" ");
}

TEST(InstanceText, MarkerIsRecognisedOnlyWhole) {
    const std::u16string marker = u"__twl_empty_command_line";
    EXPECT_TRUE(isEmptyCommandLineMarker(marker.data(), marker.size()));
    EXPECT_FALSE(isEmptyCommandLineMarker(marker.data(), marker.size() - 1));
    const std::u16string longer = marker + u"x";
    EXPECT_FALSE(isEmptyCommandLineMarker(longer.data(), longer.size()));
    const std::u16string other = u"__twl_empty_command_linE";
    EXPECT_FALSE(isEmptyCommandLineMarker(other.data(), other.size()));
    EXPECT_FALSE(isEmptyCommandLineMarker(marker.data(), 0));
    const unsigned short units[] = {'_', '_', 't', 'w', 'l', '_', 'e', 'm', 'p', 't', 'y', '_',
                                    'c', 'o', 'm', 'm', 'a', 'n', 'd', '_', 'l', 'i', 'n', 'e'};
    EXPECT_TRUE(isEmptyCommandLineMarker(units, sizeof units / sizeof units[0]));
}

// The record's bytes as the registry returns them, whatever the value's type.
TEST(InstanceText, OnlyFourBytesAreAProcessId) {
    struct {
        const char* name;
        std::string bytes;
        unsigned long pid;
    } cases[] = {
        {"a DWORD", std::string("\x2c\x01\x00\x00", 4), 300},
        {"least significant byte first", std::string("\x01\x02\x03\x04", 4), 0x04030201},
        {"the highest id", std::string("\xff\xff\xff\xff", 4), 0xffffffff},
        {"zero", std::string(4, '\0'), 0},
        {"empty", "", 0},
        {"two bytes", std::string("\x2c\x01", 2), 0},
        {"three bytes", std::string("\x2c\x01\x00", 3), 0},
        {"a QWORD holding the id", std::string("\x2c\x01\x00\x00\x00\x00\x00\x00", 8), 0},
        {"five bytes", std::string("\x2c\x01\x00\x00\x00", 5), 0},
        {"a text of nine bytes", std::string("12345678\0", 9), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pidFromRecord(c.bytes), c.pid) << c.name;
}

TEST(MailslotLabel, NoLowerThanTheWriterUpToMedium) {
    struct Case {
        unsigned long object, caller;
        bool accepted;
    } cases[] = {
        {kIntegrityMedium, kIntegrityMedium, true},
        {kIntegrityLow, kIntegrityMedium, false},  // a sandboxed process of the same user made it
        {kIntegrityMedium, 0x3000, true},         // an elevated writer: the instance's object has no higher label
        {kIntegrityLow, 0x3000, false},
        {kIntegrityLow, kIntegrityLow, true},      // a low writer reaches a low instance
        {0, kIntegrityLow, false},                 // untrusted
        {0x3000, kIntegrityMedium, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mailslotLabelAcceptable(c.object, c.caller), c.accepted) << c.object << " " << c.caller;
    }
}

}  // namespace
