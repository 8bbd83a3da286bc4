#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "launch/process_settings_text.h"

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

Pairs settingsOf(const std::wstring& text) {
    Pairs pairs;
    forEachEnvironmentSetting(text, [&](const std::wstring& name, const std::wstring& value) {
        pairs.emplace_back(name, value);
    });
    return pairs;
}

TEST(ProcessSettingsText, EnvironmentLines) {
    struct Case {
        const wchar_t* text;
        Pairs settings;
    } cases[] = {
        {L"", {}},
        {L"A=1", {{L"A", L"1"}}},
        {L"PATH=%PATH%;x\nB=", {{L"PATH", L"%PATH%;x"}, {L"B", L""}}},
        {L"A=b=c\n\nno equals\n=nameless\nC=3\n", {{L"A", L"b=c"}, {L"C", L"3"}}},
        {L"\nD=4", {{L"D", L"4"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(settingsOf(c.text), c.settings) << std::wstring(c.text).size();
}

TEST(ProcessSettingsText, TheIdentityCallIsMadeOnlyWhenConfigured) {
    std::vector<std::wstring> calls;
    auto set = [&](const wchar_t* id) {
        calls.push_back(id);
        return int32_t(0);
    };
    int32_t result = 1;
    EXPECT_FALSE(applyAppUserModelIdWith(L"", set, result));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(applyAppUserModelIdWith(L"Acme.Editor", set, result));
    EXPECT_EQ(calls, std::vector<std::wstring>{L"Acme.Editor"});
    auto refuse = [](const wchar_t*) { return int32_t(0x80070057u); };  // E_INVALIDARG
    EXPECT_FALSE(applyAppUserModelIdWith(L"x", refuse, result));
    EXPECT_EQ(uint32_t(result), 0x80070057u);
}

}  // namespace
