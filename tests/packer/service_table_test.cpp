// [service] and kind = "service": what they write into the block, the
// mistakes they refuse, and the dump that prints them back (the console
// stub they choose: cli_test.cpp).
#include <gtest/gtest.h>

#include "format/config_keys.h"
#include "plmpack/plmpack.h"

using plmpack::LauncherConfig;
using Entries = std::vector<std::pair<int, std::string>>;

namespace {

bool read(const std::string& toml, LauncherConfig& c, std::string& error) {
    return plmpack::configFromToml(toml, "", plmpack::TomlOptions{}, c, error);
}

LauncherConfig parse(const std::string& toml) {
    LauncherConfig c;
    std::string error;
    EXPECT_TRUE(read(toml, c, error)) << error << "\n" << toml;
    return c;
}

TEST(ServiceTable, WritesTheServiceKeys) {
    struct Case {
        const char* toml;
        Entries entries;
    };
    const Case cases[] = {
        // A service is a console program with the service key.
        {"[application]\nkind = \"service\"\n", {{107, "0"}, {3100, "1"}}},
        {"[application]\nkind = \"service\"\n[service]\nname = \"acmesvc\"\ndisplay_name = \"Acme Server\"\n"
         "description = \"Serves Acme\"\nstart = \"delayed\"\naccount = 'NT AUTHORITY\\NetworkService'\n"
         "stop_method = \"com.acme.Main.stop\"\nstop_timeout = 45\ndependencies = [\"Tcpip\", \"Afd\"]\n"
         "restart_on_failure = { delay = 10, count = 3, reset = 86400 }\n",
         {{107, "0"}, {3100, "1"}, {3101, "acmesvc"}, {3102, "Acme Server"}, {3103, "Serves Acme"}, {3104, "1"},
          {3105, "NT AUTHORITY\\NetworkService"}, {3106, "com.acme.Main.stop"}, {3107, "45"},
          {3108, "Tcpip/Afd"}, {3109, "10"}, {3110, "3"}, {3111, "86400"}}},
        // The table may come first.
        {"[service]\nstart = \"manual\"\n[application]\nkind = \"service\"\n", {{107, "0"}, {3100, "1"}, {3104, "2"}}},
        {"[application]\nkind = \"service\"\n[service]\nstart = \"auto\"\nrestart_on_failure = { count = 1 }\n"
         "dependencies = []\n",
         {{107, "0"}, {3100, "1"}, {3104, "0"}, {3110, "1"}}},
        {"[application]\nkind = \"service\"\n[service]\nstart = \"disabled\"\n", {{107, "0"}, {3100, "1"}, {3104, "3"}}},
        // Names in any language, counted in the manager's characters, not in bytes.
        {"[application]\nkind = \"service\"\n[service]\nname = \"Dienst-M\u00fcller\"\n", {{107, "0"}, {3100, "1"}, {3101, "Dienst-M\xc3\xbcller"}}},
        {"[application]\nkind = \"service\"\n[config]\nservice_name = \"\u30b5\u30fc\u30d3\u30b9\"\n",
         {{107, "0"}, {3100, "1"}, {3101, "\xe3\x82\xb5\xe3\x83\xbc\xe3\x83\x93\xe3\x82\xb9"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.toml).entries, c.entries) << c.toml;
    // 200 Japanese letters are 600 bytes, and a name the manager takes.
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "\xe3\x82\xb5";
    EXPECT_EQ(parse("[application]\nkind = \"service\"\n[service]\nname = \"" + longName + "\"\n").entries.at(2),
              (std::pair<int, std::string>{3101, longName}));
}

TEST(ServiceTable, MistakesAreRefusedWithTheFix) {
    struct Case {
        const char* toml;
        const char* error;
    };
    const Case cases[] = {
        {"[application]\nkind = \"servce\"", "or \"service\" for a Windows service (see [service]), not \"servce\" (did you mean 'service'?)"},
        {"[service]\nname = \"x\"", "line 1: a [service] table needs kind = \"service\" in [application]"},
        {"[application]\nkind = \"console\"\n[service]\n", "a [service] table needs kind = \"service\""},
        {"[application]\nkind = \"service\"\n[service]\nstrat = \"auto\"", "unknown key 'strat' in [service] (did you mean 'start'?)"},
        {"[application]\nkind = \"service\"\n[service]\nstart = \"boot\"", "must be \"auto\", \"delayed\", \"manual\" or \"disabled\", not \"boot\""},
        {"[application]\nkind = \"service\"\n[service]\nname = \"acme/svc\"", "must be 1 to 256 characters without '/' or '\\'"},
        {"[application]\nkind = \"service\"\n[service]\nname = \"\"", "must be 1 to 256 characters"},
        // The flat key takes the same check: a name is an event-log key too.
        {"[application]\nkind = \"service\"\n[config]\nservice_name = 'x\\..\\..\\Control'",
         "'service_name': the service name \"x\\..\\..\\Control\" must be 1 to 256 characters without '/' or '\\'"},
        {"[application]\nkind = \"service\"\n[config]\nservice_name = \"a/b\"", "must be 1 to 256 characters"},
        {"[application]\nkind = \"service\"\n[service]\ndependencies = [\"a\\\\b\"]", "each item of 'dependencies' in [service]"},
        {"[application]\nkind = \"service\"\n[service]\nstop_method = \"stop\"", "must name a static method with its class, such as \"com.acme.Main.stop\""},
        {"[application]\nkind = \"service\"\n[service]\nstop_method = \"com/acme/Main.stop\"", "must name a static method with its class"},
        {"[application]\nkind = \"service\"\n[service]\nstop_method = \"com.acme.Main.stop()\"", "must name a static method with its class"},
        {"[application]\nkind = \"service\"\n[service]\nstop_timeout = 0", "must be a whole number from 1 to 3600"},
        {"[application]\nkind = \"service\"\n[service]\nstop_timeout = \"30\"", "must be a whole number from 1 to 3600"},
        {"[application]\nkind = \"service\"\n[service]\nrestart_on_failure = 3", "must be a table such as { delay = 10, count = 3, reset = 86400 }"},
        {"[application]\nkind = \"service\"\n[service]\nrestart_on_failure = { delay = 10 }", "needs 'count', the number of restarts"},
        {"[application]\nkind = \"service\"\n[service]\nrestart_on_failure = { count = 65 }", "'count' of 'restart_on_failure' in [service] must be a whole number from 1 to 64"},
        {"[application]\nkind = \"service\"\n[service]\nrestart_on_failure = { count = 1, dealy = 5 }", "(did you mean 'delay'?)"},
        {"[application]\nkind = \"service\"\n[service]\nrestart_on_failure = { count = 1, delay = -1 }", "must be a whole number from 0"},
        {"[application]\nkind = \"service\"\n[service]\nname = \"a\"\n[config]\nservice_name = \"b\"", "3101 is set twice"},
        {"start = \"auto\"\n", "key 'start' stands before any section header: put it below [service]"},
    };
    for (const Case& c : cases) {
        LauncherConfig out;
        std::string error;
        EXPECT_FALSE(read(c.toml, out, error)) << c.toml;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.toml << "\n" << error;
    }
}

TEST(ServiceTable, DumpPrintsTheTableAndReadsBackTheSame) {
    const LauncherConfig c = parse(R"(
[application]
kind = "service"
main_class = "com.acme.Main"
[service]
name = "acmesvc"
display_name = "Acme Server"
description = "Serves Acme"
start = "manual"
account = 'ACME\svc'
stop_method = "com.acme.Main.stop"
stop_timeout = 45
dependencies = ["Tcpip", "Afd"]
restart_on_failure = { delay = 10, count = 3, reset = 86400 }
)");
    const std::string toml = plmpack::configToToml(c);
    for (const char* text : {"[application]\nkind = \"service\"\nmain_class = \"com.acme.Main\"\n",
                             "[service]\nname = \"acmesvc\"\ndisplay_name = \"Acme Server\"\n"
                             "description = \"Serves Acme\"\nstart = \"manual\"\naccount = \"ACME\\\\svc\"\n"
                             "stop_method = \"com.acme.Main.stop\"\nstop_timeout = 45\n"
                             "dependencies = [\"Tcpip\", \"Afd\"]\n"
                             "restart_on_failure = { delay = 10, count = 3, reset = 86400 }\n"})
        EXPECT_NE(toml.find(text), std::string::npos) << text << "\n---\n" << toml;
    EXPECT_EQ(toml.find("[config]"), std::string::npos) << toml;
    EXPECT_EQ(parse(toml), c) << toml;
}

}  // namespace

namespace {

// The keys that restart a program at its end belong to another table; a
// service leaves restarts to the service manager. Skipped while this
// packer does not know those keys at all.
TEST(ServiceTable, RestartKeysAreRefusedForAService) {
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"restart_exit_codes", "\"3\""}, {"restart_on_crash", "true"}};
    for (const Case& c : cases) {
        const std::string line = std::string("[config]\n") + c.key + " = " + c.value + "\n";
        LauncherConfig out;
        std::string error;
        if (!read(line, out, error)) GTEST_SKIP() << c.key << " is not a key of this packer: " << error;
        EXPECT_FALSE(read("[application]\nkind = \"service\"\n" + line, out, error)) << c.key;
        EXPECT_NE(error.find(std::string("'") + c.key + "' cannot be used with kind = \"service\""),
                  std::string::npos)
            << error;
    }
}

}  // namespace
