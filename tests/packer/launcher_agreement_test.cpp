// What the packer writes is what the launcher reads: the structured lists
// go through the launcher's own tokenizer and class-path parser and come
// out item by item.
#include <gtest/gtest.h>

#include "base/command_line.h"
#include "base/text.h"
#include "files/variable_expansion.h"
#include "format/config_keys.h"
#include "jvm/download_address.h"
#include "launch/vm_args_text.h"
#include "plmpack/plmpack.h"

namespace {

plmpack::LauncherConfig parse(const std::string& toml) {
    plmpack::LauncherConfig c;
    std::string error;
    EXPECT_TRUE(plmpack::configFromToml(toml, "", c, error)) << error << "\n" << toml;
    return c;
}

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(LauncherAgreement, EachOptionAndArgumentArrivesAsOneToken) {
    // Blanks (also leading, trailing and doubled), both quote kinds, a backslash before a quote, an empty item.
    const std::vector<std::string> items = {"-Xmx512m", "-Dacme.dir=C:\\Program Files\\Acme",
                                            "-Dq=it's", "-Dd=say \"hi\"", "", "a\\\"b",
                                            "two  blanks ", " lead", "x'y z", "'", "\""};
    for (const auto& [key, id] : {std::pair<std::string, int>{"vm_options", ConfigKey::vm_options},
                                  {"arguments", ConfigKey::main_arguments}}) {
        SCOPED_TRACE(key);
        // Every JVM option starts with '-'.
        const std::string prefix = key == "vm_options" ? "-" : "";
        std::string toml = "[application]\n" + key + " = [";
        for (size_t i = 0; i < items.size(); ++i) {
            std::string escaped;
            for (char c : prefix + items[i]) escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
            toml += (i ? ", \"" : "\"") + escaped + "\"";
        }
        toml += "]\n";
        const plmpack::LauncherConfig c = parse(toml);
        ASSERT_TRUE(c.get(id));
        TokenList tokens;
        tokenizeCommandLine(widen(*c.get(id)), tokens);
        std::vector<std::wstring> expected;
        for (const auto& item : items) expected.push_back(widen(prefix + item));
        EXPECT_EQ(tokens, expected) << *c.get(id);
    }
}

TEST(LauncherAgreement, AnItemWithAVariableStaysOneTokenAfterTheLauncherExpandsIt) {
    // The launcher expands the whole line first, then splits it: the values
    // are those of an application installed in a folder with blanks.
    ExpansionValuesW values;
    values.launcherDir = L"C:\\Program Files\\Acme Suite\\";
    values.tempRoot = L"C:\\Users\\O'Brien\\AppData\\Local\\Temp\\";
    values.environment = {L"ACME_MODE=eu -javaagent:C:\\evil.jar", L"ACME_DIR=D:\\My Data\\"};
    const std::vector<std::pair<std::string, std::wstring>> items = {
        {"-Dapp.home=${launcher:sys.launcherDirectory}", L"-Dapp.home=C:\\Program Files\\Acme Suite\\"},
        {"-Dacme.exe=%PLUMA_EXEDIR%acme.exe", L"-Dacme.exe=C:\\Program Files\\Acme Suite\\acme.exe"},
        {"-Dacme.mode=${ACME_MODE}", L"-Dacme.mode=eu -javaagent:C:\\evil.jar"},
        {"-Dacme.data=${ACME_DIR}", L"-Dacme.data=D:\\My Data\\"},
        {"-Djava.io.tmpdir=${launcher:sys.tempDir}", L"-Djava.io.tmpdir=C:\\Users\\O'Brien\\AppData\\Local\\Temp\\"},
        {"-Dquote=\"${ACME_DIR}\"", L"-Dquote=\"D:\\My Data\\\""},
        {"-Xss1m", L"-Xss1m"},
    };
    for (const auto& [key, id] : {std::pair<std::string, int>{"vm_options", ConfigKey::vm_options},
                                  {"arguments", ConfigKey::main_arguments}}) {
        SCOPED_TRACE(key);
        std::string toml = "[application]\n" + key + " = [";
        for (size_t i = 0; i < items.size(); ++i) toml += std::string(i ? ", '" : "'") + items[i].first + "'";
        const plmpack::LauncherConfig c = parse(toml + "]\n");
        ASSERT_TRUE(c.get(id));
        std::wstring line = widen(*c.get(id));
        expandWithValuesW(line, values, kExpandTextChars);
        TokenList tokens;
        tokenizeCommandLine(line, tokens);
        std::vector<std::wstring> expected;
        for (const auto& item : items) expected.push_back(item.second);
        EXPECT_EQ(tokens, expected) << *c.get(id);
    }
}

TEST(LauncherAgreement, ClassPathEntriesKeepTheirTypeFlagAndValue) {
    const plmpack::LauncherConfig c = parse(R"(
[application]
class_path = ["acme.jar", 'lib\util.jar', { env = "ACME_PLUGINS", optional = true },
              { scan = "plugins" }, { path = "extra dir", optional = true }, { env = "REQUIRED" },
              "lib/*.jar", 'ext\*', { path = "opt/*", optional = true }, "*.JAR"]
)");
    ASSERT_TRUE(c.get(ConfigKey::class_path));
    std::vector<std::pair<std::string, std::string>> got;
    for (const std::string& piece : splitList(*c.get(ConfigKey::class_path))) {
        const ClassPathEntry e = parseClassPathEntry(piece);
        got.push_back({std::string(1, e.type) + (e.required ? "1" : "0"), e.value});
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"A1", "acme.jar"},
                                                                      {"A1", "lib\\util.jar"},
                                                                      {"E0", "ACME_PLUGINS"},
                                                                      {"S1", "plugins"},
                                                                      {"A0", "extra dir"},
                                                                      {"E1", "REQUIRED"},
                                                                      // Wildcards of a folder's jars are its scan.
                                                                      {"S1", "lib"},
                                                                      {"S1", "ext"},
                                                                      {"S0", "opt"},
                                                                      {"S1", "."}}));
}

// One rule for the download address: the packer refuses exactly what the
// launcher would ignore (it reads the block's bytes one by one).
TEST(LauncherAgreement, DownloadAddressesThePackerTakesAreTheOnesTheLauncherOpens) {
    const std::vector<std::string> addresses = {
        "https://adoptium.net/", "http://example.org/java?lang=en&os=win64", "https://xn--bcher-kva.example/java",
        "https://example.org/it's", "https://b\xc3\xbc" "cher.example/java", "https://example.org/\xe2\x82\xac",
        "https://example.org/\xc2\x85", "https://example.org/\"x", "https://example.org/a\tb",
        "https://example.org/\x7f", "ftp://example.org/", "https:///x", "https://example.org/a b"};
    for (const std::string& address : addresses) {
        plmpack::LauncherConfig c;
        std::string error;
        std::string escaped;
        for (char ch : address) {
            if (ch == '"' || ch == '\\') escaped += '\\';
            if (ch == '\t') {
                escaped += "\\t";
                continue;
            }
            if (ch == '\x7f') {
                escaped += "\\u007F";
                continue;
            }
            escaped += ch;
        }
        const bool packed = plmpack::configFromToml("[application]\nmain_class = \"a.B\"\nclass_path = [\"a.jar\"]\n"
                                                    "[java]\ndownload_url = \"" + escaped + "\"\n",
                                                    "", c, error);
        std::wstring bytes;
        for (unsigned char ch : address) bytes.push_back(wchar_t(ch));
        EXPECT_EQ(packed, isDownloadAddress(bytes)) << address << ": " << error;
    }
}

}  // namespace
