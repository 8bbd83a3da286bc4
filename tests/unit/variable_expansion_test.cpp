#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/variable_expansion.h"
#if !defined(_WIN32)
#include "support/host_log.h"
#endif

namespace {

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Values chosen so that every source is told apart.
ExpansionValuesW valuesW() {
    ExpansionValuesW v;
    v.launcherDir = L"C:\\App\\";
    v.launcherTempDir = "C:\\Tmp\\run_dir7";
    v.jvmHome = "C:\\jre\\bin\\..";
    v.tempRoot = L"C:\\Temp\\";
    v.environment = {L"=C:=C:\\App", L"Path=C:\\win", L"HOME_DIR=C:\\Users\\me", L"EMPTY="};
    return v;
}

ExpansionValuesA valuesA() {
    ExpansionValuesA v;
    v.launcherDir = "C:\\App\\";
    v.launcherTempDir = "C:\\Tmp\\run_dir7";
    v.jvmHome = "C:\\jre\\bin\\..";
    v.tempRoot = "C:\\Temp\\";
    v.environment = {"=C:=C:\\App", "Path=C:\\win", "HOME_DIR=C:\\Users\\me", "EMPTY="};
    return v;
}

std::wstring expandW(const std::wstring& text, const ExpansionValuesW& values = valuesW(),
                     size_t capacity = kExpandTextChars) {
    std::wstring t = text;
    expandWithValuesW(t, values, capacity);
    return t;
}

std::string expandA(const std::string& text, const ExpansionValuesA& values = valuesA(),
                    size_t capacity = kExpandTextChars) {
    std::string t = text;
    expandWithValuesA(t, values, capacity);
    return t;
}

struct FixedCase {
    const char* name;
    const char* value;
};

const FixedCase kFixed[] = {
    {"%PLUMA_EXEDIR%", "C:\\App\\"},
    {"%TARNWHEEL_EXEDIR%", "C:\\App\\"},
    {"%PLUMA_TEMPDIR%", "C:\\Tmp\\run_dir7"},
    {"%TARNWHEEL_TEMPDIR%", "C:\\Tmp\\run_dir7"},
    {"%PLUMA_PATHLIST_SEPARATOR%", ";"},
    {"%TARNWHEEL_PATHLIST_SEPARATOR%", ";"},
    {"%PLUMA_JVM_HOME%", "C:\\jre\\bin\\.."},
    {"%TARNWHEEL_JVM_HOME%", "C:\\jre\\bin\\.."},
    {"${PLUMA_EXEDIR}", "C:\\App\\"},
    {"${TARNWHEEL_EXEDIR}", "C:\\App\\"},
    {"${PLUMA_TEMPDIR}", "C:\\Tmp\\run_dir7"},
    {"${TARNWHEEL_TEMPDIR}", "C:\\Tmp\\run_dir7"},
    {"${PLUMA_PATHLIST_SEPARATOR}", ";"},
    {"${TARNWHEEL_PATHLIST_SEPARATOR}", ";"},
    {"${PLUMA_JVM_HOME}", "C:\\jre\\bin\\.."},
    {"${TARNWHEEL_JVM_HOME}", "C:\\jre\\bin\\.."},
    {"${launcher:sys.launcherDirectory}", "C:\\App\\"},
    {"${launcher:sys.launcherTempDirectory}", "C:\\Tmp\\run_dir7"},
    {"${launcher:sys.pathlistSeparator}", ";"},
    {"${launcher:sys.jvmHome}", "C:\\jre\\bin\\.."},
    {"${launcher:sys.tempDir}", "C:\\Temp\\"},
};

TEST(VariableExpansion, EveryFixedNameInBothForms) {
    for (const FixedCase& c : kFixed) {
        const std::string text = std::string("[") + c.name + "]x";
        const std::string expected = std::string("[") + c.value + "]x";
        EXPECT_EQ(expandW(wide(text)), wide(expected)) << c.name;
        EXPECT_EQ(expandA(text), expected) << c.name;
    }
}

TEST(VariableExpansion, NamesAreCaseSensitive) {
    EXPECT_EQ(expandW(L"%pluma_exedir%${pluma_exedir}${LAUNCHER:SYS.TEMPDIR}"),
              L"%pluma_exedir%${pluma_exedir}${LAUNCHER:SYS.TEMPDIR}");
}

TEST(VariableExpansion, LaterStepsSeeInsertedValuesEarlierStepsDoNot) {
    ExpansionValuesW w = valuesW();
    ExpansionValuesA a = valuesA();
    // The launcher directory (row 1) holds the temporary directory's name of row 11: expanded.
    w.launcherDir = L"D:\\${PLUMA_TEMPDIR}\\";
    a.launcherDir = "D:\\${PLUMA_TEMPDIR}\\";
    // The temporary directory (row 3) holds the launcher directory's row 1 name: that step is over.
    w.launcherTempDir = "T:\\%PLUMA_EXEDIR%";
    a.launcherTempDir = "T:\\%PLUMA_EXEDIR%";
    // The Java home holds an environment reference: the environment pass comes last.
    w.jvmHome = "${HOME_DIR}\\jre";
    a.jvmHome = "${HOME_DIR}\\jre";
    EXPECT_EQ(expandW(L"%PLUMA_EXEDIR%|%PLUMA_TEMPDIR%|${launcher:sys.jvmHome}", w),
              L"D:\\T:\\%PLUMA_EXEDIR%\\|T:\\%PLUMA_EXEDIR%|C:\\Users\\me\\jre");
    EXPECT_EQ(expandA("%PLUMA_EXEDIR%|%PLUMA_TEMPDIR%|${launcher:sys.jvmHome}", a),
              "D:\\T:\\%PLUMA_EXEDIR%\\|T:\\%PLUMA_EXEDIR%|C:\\Users\\me\\jre");
}

TEST(VariableExpansion, InsertedValueHoldingItsOwnNameIsNotExpandedAgain) {
    ExpansionValuesW w = valuesW();
    w.launcherDir = L"<%PLUMA_EXEDIR%>";
    w.environment = {L"LOOP=a${LOOP}b", L"Mixed=c${Mixed}${MIXED}d"};
    EXPECT_EQ(expandW(L"%PLUMA_EXEDIR% %PLUMA_EXEDIR%", w), L"<%PLUMA_EXEDIR%> <%PLUMA_EXEDIR%>");
    EXPECT_EQ(expandW(L"${LOOP}", w), L"a${LOOP}b");
    // The upper-case pass is another step: it does expand the upper-case reference in the value.
    EXPECT_EQ(expandW(L"${Mixed}", w), L"c${Mixed}c${Mixed}${MIXED}dd");

    ExpansionValuesA a = valuesA();
    a.environment = {"LOOP=a${LOOP}b"};
    EXPECT_EQ(expandA("${LOOP}${LOOP}", a), "a${LOOP}ba${LOOP}b");
}

TEST(VariableExpansion, EnvironmentReferences) {
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"${Path}", "C:\\win"},             // exact name of a mixed-case variable
        {"${PATH}", "C:\\win"},             // its upper-case form
        {"${path}", "${path}"},             // not its lower-case form
        {"%PATH%", "%PATH%"},               // no percent form for the environment
        {"%HOME_DIR%", "%HOME_DIR%"},
        {"${HOME_DIR}\\x", "C:\\Users\\me\\x"},
        {"${NOT_SET}", "${NOT_SET}"},       // neither fixed nor in the environment
        {"a${EMPTY}b", "ab"},               // a variable with an empty value
        {"${Path}${PATH}", "C:\\winC:\\win"},
        {"$PATH {PATH} ${PATH", "$PATH {PATH} ${PATH"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expandW(wide(c.text)), wide(c.expanded)) << c.text;
        EXPECT_EQ(expandA(c.text), c.expanded) << c.text;
    }
}

TEST(VariableExpansion, DirectoryFollowedByNameOrBackslash) {
    EXPECT_EQ(expandW(L"${launcher:sys.launcherDirectory}lib\\a.jar"), L"C:\\App\\lib\\a.jar");
    EXPECT_EQ(expandW(L"${launcher:sys.launcherDirectory}\\lib"), L"C:\\App\\\\lib");
    ExpansionValuesA a = valuesA();
    a.launcherTempDir.clear();
    EXPECT_EQ(expandA("[${launcher:sys.launcherTempDirectory}]", a), "[]");
}

TEST(VariableExpansion, TextsWithoutReferencesStayAsTheyAre) {
    for (const char* text : {"", "plain text", "C:\\App\\lib\\a.jar;b.jar", "-Xmx512m", "$ { } $x"}) {
        EXPECT_FALSE(mayHoldVariableReference(std::string(text))) << text;
        EXPECT_EQ(expandW(wide(text)), wide(text));
        EXPECT_EQ(expandA(text), text);
    }
    EXPECT_TRUE(mayHoldVariableReference(std::string("100%")));
    EXPECT_TRUE(mayHoldVariableReference(std::wstring(L"a${b")));
}

TEST(VariableExpansion, ReplaceReturnsTheCountAndContinuesBehindTheValue) {
    std::wstring w = L"xAxAx";
    EXPECT_EQ(replaceVariableW(w, L"A", L"AA", kExpandTextChars), 2);
    EXPECT_EQ(w, L"xAAxAAx");
    std::wstring wa = L"A-A";
    EXPECT_EQ(replaceVariableWA(wa, L"A", "\xC4", kExpandTextChars), 2);
    EXPECT_EQ(wa, L"\u00C4-\u00C4");  // each byte widened to the character of the same number
    std::string a = "${X}${X}${X}";
    EXPECT_EQ(replaceVariableA(a, "${X}", "", kExpandTextChars), 3);
    EXPECT_EQ(a, "");
    std::string none = "abc";
    EXPECT_EQ(replaceVariableA(none, "", "zzz", kExpandTextChars), 0);
    EXPECT_EQ(none, "abc");
}

TEST(VariableExpansion, NeverGrowsPastTheCapacity) {
    const std::string big(30000, 'x');
    ExpansionValuesW w = valuesW();
    w.environment = {L"BIG=" + wide(big)};
    ExpansionValuesA a = valuesA();
    a.environment = {"BIG=" + big};
    struct Case {
        size_t capacity;
        const char* text;
    } cases[] = {{kExpandTextChars, "a${BIG}b"}, {kMainArgumentChars, "${BIG}"}, {kOptionLineChars, "-D${BIG}"},
                 {kExpandTextChars, "${BIG}${BIG}${BIG}"}, {1, "${BIG}"}};
    for (const Case& c : cases) {
        const std::wstring ew = expandW(wide(c.text), w, c.capacity);
        const std::string ea = expandA(c.text, a, c.capacity);
        EXPECT_EQ(ew.size(), c.capacity - 1) << c.text;
        EXPECT_EQ(ea.size(), c.capacity - 1) << c.text;
        EXPECT_EQ(ea.find("${"), std::string::npos) << c.text;
        EXPECT_EQ(ew, wide(ea)) << c.text;
    }
    EXPECT_EQ(expandA("a${BIG}b", a).substr(0, 3), "axx");
    // A value that fits is not cut.
    EXPECT_EQ(expandA("${BIG}", a, 30001), big);
}

#if !defined(_WIN32)

class ExpansionLog : public ::testing::Test {
protected:
    void SetUp() override { hostLogLines().clear(); }
    std::vector<std::wstring> lines() const { return hostLogLines(); }
};

TEST_F(ExpansionLog, OneLinePerReplacementInEachForm) {
    std::wstring w = L"%PLUMA_EXEDIR%a;%PLUMA_EXEDIR%b";
    expandWithValuesW(w, valuesW(), kExpandTextChars);
    EXPECT_EQ(lines(), (std::vector<std::wstring>{
                           L"expanding2 %PLUMA_EXEDIR% to C:\\App\\ in C:\\App\\a;%PLUMA_EXEDIR%b.",
                           L"expanding2 %PLUMA_EXEDIR% to C:\\App\\ in C:\\App\\a;C:\\App\\b.",
                       }));
    hostLogLines().clear();
    std::wstring tmp = L"${PLUMA_TEMPDIR}";
    expandWithValuesW(tmp, valuesW(), kExpandTextChars);
    EXPECT_EQ(lines(), (std::vector<std::wstring>{
                           L"expanding2 ${PLUMA_TEMPDIR} to C:\\Tmp\\run_dir7 in C:\\Tmp\\run_dir7.",
                       }));
    hostLogLines().clear();
    std::string a = "${PATH}";
    expandWithValuesA(a, valuesA(), kExpandTextChars);
    EXPECT_EQ(lines(), (std::vector<std::wstring>{L"expanding2 ${PATH} to C:\\win in C:\\win."}));
}

TEST_F(ExpansionLog, NothingLoggedWithoutReplacement) {
    for (const char* text : {"plain", "%PATH%", "${UNKNOWN}", "${path}", ""}) {
        std::string a = text;
        expandWithValuesA(a, valuesA(), kExpandTextChars);
        std::wstring w = wide(text);
        expandWithValuesW(w, valuesW(), kExpandTextChars);
    }
    EXPECT_TRUE(lines().empty());
}

TEST_F(ExpansionLog, ACutIsLogged) {
    ExpansionValuesA a = valuesA();
    a.environment = {"BIG=" + std::string(30000, 'x')};
    std::string text = "${BIG}";
    expandWithValuesA(text, a, kExpandTextChars);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[0], L"ERROR: expanded text cut at 5999 characters");
    EXPECT_EQ(lines()[1].rfind(L"expanding2 ${BIG} to xxx", 0), 0u);
}

#endif

}  // namespace
