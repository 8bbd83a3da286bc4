// The key table: every key's value, written by dump, builds again to the same block.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "format/config_keys.h"
#include "plmpack/plmpack.h"
#include "test_support.h"

using plmpack::LauncherConfig;

namespace {

// Checks the way from TOML to a config block and back. Values the structured tables can express
// have to be dumped into those tables, others into [config], and in both cases the dumped text has
// to build the block it came from. A last test covers [config] lines that are refused on the way
// in. This helper reports a parse error as a test failure but still returns the config, so the
// comparisons after it run and may fail too.
LauncherConfig parse(const std::string& toml) {
    LauncherConfig c;
    std::string error;
    EXPECT_TRUE(plmpack::configFromToml(toml, "", c, error)) << error << "\n" << toml;
    return c;
}

// Values of the structured tables: dump writes them in their table, and nothing in [config].
const char* const structuredCases[] = {
    "[application]\nname = \"Acme \\\"Ed\\\" ✓\"\nkind = \"console\"\nmain_class = \"com.acme.Main\"\n",
    "[application]\nkind = \"gui\"\nclass_path = [\"a.jar\", { env = \"X\", optional = true }, { scan = \"lib\" }]\n",
    "[application]\nvm_options = ['-Dp=C:\\Program Files', \"-Xmx1g\"]\narguments = [\"--a\", \"\"]\n",
    "[application]\nworking_directory = 'C:\\work'\nvmoptions_file = true\nsingle_instance = false\n",
    "[application]\nconsole_option = true\nenvironment = { A = \"1\", \"b c\" = \"%PATH%\" }\n",
    "[application]\napp_user_model_id = \"Acme.Editor\"\nrestart_exit_codes = [75, 0]\nrestart_on_crash = true\n",
    "[application]\nmax_restarts = 100\nextraction = \"per_run\"\n",
    "[java]\nmin_version = \"1.8\"\nmax_version = 17\nsearch = [{ bundled = \"jre\" }, \"registry\", { env = \"J\" }]\n",
    "[java]\njdk_required = true\nallow_prerelease = false\ndownload_url = \"https://example.com/java\"\n",
    "[java]\nmax_heap_percent = 100\ninitial_heap_percent = 1\nmax_heap_min_mb = 1\nmax_heap_max_mb = 2147483647\n"
    "startup_cache = \"aot\"\n",
    "[application]\nkind = \"service\"\n[service]\nname = \"Acme Dienst Müller\"\ndisplay_name = \"Acme\"\n"
    "description = \"d\"\nstart = \"delayed\"\naccount = \"NT AUTHORITY\\\\LocalService\"\n"
    "stop_method = \"com.acme.Main.stop\"\nstop_timeout = 3600\ndependencies = [\"Tcpip\", \"Dnscache\"]\n"
    "restart_on_failure = { delay = 0, count = 64, reset = 86400 }\nrequire_protected_folder = true\n",
};

TEST(KeyTable, StructuredValuesDumpInTheirTableAndBuildTheSameBlock) {
    // Ids of the keys set by at least one case. After the loop each table row with a nonzero id
    // has to be among them, so a key added without a case fails the test; rows with id 0 are
    // skipped.
    std::set<int> covered;
    for (const char* toml : structuredCases) {
        const LauncherConfig c = parse(toml);
        for (const auto& entry : c.entries) covered.insert(entry.first);
        const std::string dumped = plmpack::configToToml(c);
        // A key that dump can't place in a table would fall back to [config] and still build the
        // same block, so the comparison below would not notice it. This check does.
        EXPECT_EQ(dumped.find("[config]"), std::string::npos) << toml << "\n---\n" << dumped;
        // The second parse reads dump's own text, so this fails when dump drops, changes or
        // wrongly escapes a value.
        EXPECT_EQ(parse(dumped).entries, c.entries) << toml << "\n---\n" << dumped;
    }
    // A new row of the table needs its case here.
    for (const auto& key : plmpack::describeStructuredKeys())
        if (key.id) EXPECT_TRUE(covered.count(key.id)) << key.table << " " << key.name;
}

// Block values that [config] takes and the structured reader would refuse:
// dump writes them flat, and they build again to the same block.
TEST(KeyTable, ValuesTheStructuredReaderRefusesAreDumpedFlat) {
    const std::string displayName(300, 'x');
    // Each value is tried alone. Some ids come twice to cover both sides of a range: a restart
    // count of 0 and of 65, while the structured cases above use 64, and a stop timeout of 0 and
    // of 5000 beside their 3600.
    const std::pair<int, std::string> cases[] = {
        {ConfigKey::app_type, "5"},
        {ConfigKey::extraction, "2"},
        {ConfigKey::class_path, "D1classes"},
        {ConfigKey::vm_options, "-Xmx1g  -Da=b"},
        {ConfigKey::main_arguments, "a\tb"},
        {ConfigKey::working_directory, ""},
        {ConfigKey::read_vmoptions_file, "2"},
        {ConfigKey::restart_on_crash, "3"},
        {ConfigKey::environment, ""},
        {ConfigKey::restart_exit_codes, "075"},
        {ConfigKey::min_java_version, ""},
        {ConfigKey::jvm_search_sequence, "Bjre;"},
        {ConfigKey::jdk_required, "-1"},
        {ConfigKey::service_name, "acme/svc"},
        {ConfigKey::service_display_name, displayName},
        {ConfigKey::service_start, "7"},
        {ConfigKey::service_stop_method, "stop"},
        {ConfigKey::service_stop_timeout, "0"},
        {ConfigKey::service_stop_timeout, "5000"},
        {ConfigKey::service_dependencies, "a//b"},
        {ConfigKey::service_restart_count, "0"},
        {ConfigKey::service_restart_count, "65"},
    };
    for (const auto& [id, value] : cases) {
        LauncherConfig c;
        // Set directly in the config, since the block may hold values that no structured TOML
        // could bring in.
        c.set(id, value);
        c.addDefaultMessages();
        const std::string dumped = plmpack::configToToml(c);
        EXPECT_NE(dumped.find("[config]\n"), std::string::npos) << id << "\n" << dumped;
        // The block has a single value of interest, so a structured header here would mean that
        // dump tried to write it there, and the parse below would then refuse the text.
        EXPECT_EQ(dumped.find("[application]"), std::string::npos) << id << "\n" << dumped;
        EXPECT_EQ(dumped.find("[java]"), std::string::npos) << id << "\n" << dumped;
        EXPECT_EQ(dumped.find("[service]"), std::string::npos) << id << "\n" << dumped;
        // Compares the whole configs, where the structured test compares only their entries.
        EXPECT_EQ(parse(dumped), c) << id << "\n" << dumped;
    }
}

// [config] values of a key the table checks are refused as the structured
// table would refuse them, so that dump never meets them.
TEST(KeyTable, ConfigValuesGoThroughTheRowsCheck) {
    // A line for [config] and a part of the message it has to give. Numbers lie just outside their
    // range, such as 101 for 0 to 100 or 0 for 1 to 100. startup_cache is a number here, while
    // [java] takes the word "aot". In the last line TOML reads the \t of "C:\temp" as a tab, so
    // the path becomes "C:", a tab and "emp", which is the slip the message tells of.
    const std::pair<const char*, const char*> cases[] = {
        {"max_restarts = 101", "max_restarts must be a number from 0 to 100"},
        {"max_heap_percent = 0", "a heap share in percent must be a number from 1 to 100"},
        {"max_heap_max_mb = 0", "a heap size in MB must be a number from 1 to 2147483647"},
        {"main_class = \"com/acme/Main\"", "com/acme/Main"},
        {"product_kind = \"x\"", "product kind 'x' must be \"e\""},
        {"startup_cache = 3", "must be 0 (auto), 1 (off) or 2 (aot), not 3"},
        {"error_log_file = \"C:\\temp\"", "the path holds a tab"},
    };
    for (const auto& [line, message] : cases) {
        LauncherConfig out;
        std::string error;
        EXPECT_FALSE(plmpack::configFromToml(std::string("[config]\n") + line + "\n", "", out, error)) << line;
        EXPECT_NE(error.find(message), std::string::npos) << line << "\n" << error;
    }
}

}  // namespace
