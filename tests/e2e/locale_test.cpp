// The user-interface language picks the language sets of the data block.
// Under Wine the language follows LC_ALL of the wine process, and a process
// it starts inherits it (an environment block cannot change it), so CTest
// runs this program once per locale with LC_ALL set; LC_ALL also reaches
// this program's own environment, which tells it the expected row.
#include <windows.h>

#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "support/install_dir.h"
#include "support/text.h"

namespace {

struct LocaleRow {
    const char* lcAll;  // "" when LC_ALL is not set
    LANGID uiLanguage;
    const char* code;
    const char* message;  // what message 1009 with "16" reads in that locale
};

const LocaleRow kRows[] = {
    {"", 0x0409, "en_US", "An internal error occurred (error code: 16)"},
    {"de_DE.UTF-8", 0x0407, "de_DE", "Interner Fehler (Code 16)"},
    {"de_AT.UTF-8", 0x0C07, "de_AT", "Interner Fehler in AT (Code 16)"},
    {"nb_NO.UTF-8", 0x0414, "no_NO", "Intern feil (kode 16)"},
};

const LocaleRow* currentRow() {
    char value[64] = "";
    DWORD n = GetEnvironmentVariableA("LC_ALL", value, sizeof value);
    std::string lcAll = n > 0 && n < sizeof value ? value : "";
    for (const LocaleRow& row : kRows) {
        if (lcAll == row.lcAll) return &row;
    }
    return nullptr;
}

// Sets that must not apply in any of the rows sit between those that may, so
// that file order and prefix matching both matter.
void addLanguageSets(plmpack::LauncherConfig& config) {
    config.languageSets = {
        {"de", {{1009, u"Interner Fehler (Code {0})"}}},
        {"de_CH", {{1009, u"Interner Fehler in CH (Code {0})"}}},
        {"de_AT", {{1009, u"Interner Fehler in AT (Code {0})"}}},
        {"en_GB", {{1009, u"An internal error in GB (code {0})"}}},
        {"no", {{1009, u"Intern feil (kode {0})"}}},
        {"no_NO_NY", {{1009, u"Intern feil NY (kode {0})"}}},
        {"nb", {{1009, u"not a code of the table"}}},
    };
}

TEST(Locale, UiLanguageChoosesTheMessages) {
    const LocaleRow* row = currentRow();
    ASSERT_NE(row, nullptr) << "LC_ALL names no row of this test";
    ASSERT_EQ(GetUserDefaultUILanguage(), row->uiLanguage) << "Wine did not take LC_ALL";

    InstallDir dir;
    addLanguageSets(dir.config);
    dir.config.set(ConfigKey::included_file_count, "1");
    dir.config.set(ConfigKey::included_file_names, "a.jar");
    // An included file cut short: message 1009 with "16", on standard error.
    std::vector<uint8_t> tail = plmpack::encodeBlock(dir.config);
    const std::vector<uint8_t> region = plmpack::encodeIncludedFiles({{"a.jar", std::vector<uint8_t>(100, 7)}});
    tail.insert(tail.end(), region.begin(), region.begin() + 50);
    ASSERT_TRUE(dir.packRaw(tail));

    struct Run {
        const wchar_t* arguments;
        const char* formatAsDefault;
    } runs[] = {{L"", "false"}, {L"-Dsun.locale.formatasdefault=true", "true"}};
    int logNumber = 0;
    for (const Run& run : runs) {
        ProcessOptions options;
        options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        ProcessResult r = dir.run(run.arguments, options);
        EXPECT_EQ(r.exitCode, 1u) << row->code;
        EXPECT_EQ(firstLine(r.err), row->message) << row->code;
        std::vector<std::string> lines = dir.logLines(++logNumber);
        EXPECT_TRUE(contains(lines, std::string("sun.locale.formatasdefault is ") + run.formatAsDefault));
        // Wine sets the format locale from LC_ALL as well, so both give the same code.
        EXPECT_TRUE(contains(lines, std::string("language/country is ") + row->code)) << row->code;
    }
}

}  // namespace
