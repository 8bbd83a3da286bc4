// Bad input end to end, as a table: damaged data blocks, damaged included
// files, oversized and self-including options files, oversized environment
// values and command lines, and version cache values of the wrong type or
// size. Each case ends with its message and exit code, and leaves in the
// private temporary root only what the design keeps: the log and, once
// files were included, the empty unique file.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "format/config_keys.h"
#include "format/launcher_data_format.h"
#include "format/message_ids.h"
#include "support/block_bytes.h"
#include "support/install_dir.h"
#include "support/pe_edit.h"
#include "support/text.h"

namespace {

// The configuration section of a block, from the configuration of a test.
void writeConfig(BlockBytes& w, const plmpack::LauncherConfig& c) {
    w.i32(int32_t(c.entries.size()));
    for (const auto& entry : c.entries) w.i32(entry.first).text(entry.second);
}

std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}


// What one run may leave in the temporary root besides its log files.
struct Leftovers {
    size_t uniqueFiles = 0;   // plm*.tmp, created with the launcher temporary directory and removed with it
    size_t launcherDirs = 0;  // plm*.tmp_dir*, kept only by a language restart or files still in use
};

void expectLeftovers(const InstallDir& dir, const Leftovers& expected, const std::string& name) {
    Leftovers found;
    for (const std::wstring& entry : dir.tempEntries()) {
        if (startsWith(entry, L"twl_nlog_") && endsWith(entry, L".log")) continue;
        if (startsWith(entry, L"plm") && entry.find(L".tmp_dir") != std::wstring::npos) {
            ++found.launcherDirs;
        } else if (startsWith(entry, L"plm") && endsWith(entry, L".tmp") && entry.find(L"plmtw") != 0) {
            ++found.uniqueFiles;
        } else {
            ADD_FAILURE() << name << ": left behind " << narrow(entry);
        }
    }
    EXPECT_EQ(found.uniqueFiles, expected.uniqueFiles) << name;
    EXPECT_EQ(found.launcherDirs, expected.launcherDirs) << name;
}

// The version cache key of the test runtime's java.exe, as the launcher
// writes it: the lower-case path with forward slashes.
std::wstring cacheKeyOf(const InstallDir& dir) {
    std::wstring path = dir.file(L"jre\\bin\\java.exe");
    for (auto& c : path) {
        if (c == L'\\') c = L'/';
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    }
    return L"SOFTWARE\\orvelcraft\\pluma\\jvms\\" + path;
}

// Sets the value's bytes exactly as given (the narrow call stores text values as they are).
bool setCacheValue(const InstallDir& dir, const char* name, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, cacheKeyOf(dir).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    LONG status = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void deleteCacheKey(const InstallDir& dir) { RegDeleteKeyW(HKEY_CURRENT_USER, cacheKeyOf(dir).c_str()); }

struct LaunchInput {
    std::wstring arguments = L"-q_twl_internal";
    ProcessOptions options;
    size_t probesBefore = 0;  // java.exe runs before the case's own run
};

const std::string kCutText = "Internal Error: read";

struct Case {
    std::string name;
    // Lays out the install directory and packs the launcher; false stops the case.
    std::function<bool(InstallDir&, LaunchInput&)> setup;
    unsigned long exitCode;
    std::string stderrLine;  // the first line of standard error; empty: nothing on it
    Leftovers leftovers;
    // Further checks of a case that runs through (transcript, log, probes).
    std::function<void(const InstallDir&, const LaunchInput&, const std::string&)> check;
};

// Packs exactly these bytes behind the stub.
std::function<bool(InstallDir&, LaunchInput&)> rawBlock(std::vector<uint8_t> tail) {
    return [tail](InstallDir& dir, LaunchInput&) { return dir.packRaw(tail); };
}

// The fixture's configuration with the message and language sections written by hand.
std::function<bool(InstallDir&, LaunchInput&)> configWith(std::function<void(BlockBytes&)> sections,
                                                  std::vector<uint8_t> region = {}) {
    return [sections, region](InstallDir& dir, LaunchInput&) {
        BlockBytes w;
        w.header();
        writeConfig(w, dir.config);
        sections(w);
        return dir.packRaw(w.bytes + region);
    };
}

void mainWasCalled(const InstallDir& dir, const LaunchInput&, const std::string& name) {
    Transcript t = dir.transcript();
    ASSERT_TRUE(t.ok()) << name << ": " << t.error();
    EXPECT_EQ(t.calls("main").size(), 1u) << name;
}

bool hasOption(const InstallDir& dir, const std::wstring& option) {
    for (const std::wstring& o : dir.transcript().options()) {
        if (o == option) return true;
    }
    return false;
}

size_t countOption(const InstallDir& dir, const std::wstring& option) {
    size_t n = 0;
    for (const std::wstring& o : dir.transcript().options()) n += o == option;
    return n;
}

// A complete small block, written field by field with the reader that
// fails when the block ends inside that field.
struct Field {
    size_t offset;
    size_t size;
    std::string failure;
};

std::vector<Field> fieldsOfSmallBlock(std::vector<uint8_t>& block) {
    BlockBytes w;
    std::vector<Field> fields;
    auto field = [&](const std::string& failure, std::function<void()> write) {
        size_t start = w.bytes.size();
        write();
        fields.push_back({start, w.bytes.size() - start, failure});
    };
    const std::string readInt = "Internal Error: readInt";
    field(readInt, [&] { w.i32(int32_t(LauncherData::magic)); });
    field(readInt, [&] { w.i32(0); });
    field(readInt, [&] { w.i32(7); });
    field("Internal Error: readLong", [&] { w.i64(0); });
    field(readInt, [&] { w.i32(1); });               // configuration count
    field(readInt, [&] { w.i32(ConfigKey::app_type); });
    field(readInt, [&] { w.i32(1); });               // value length
    field("Internal Error: readString", [&] { w.raw("0"); });
    field(readInt, [&] { w.i32(1); });               // message count
    field(readInt, [&] { w.i32(1000); });
    field(readInt, [&] { w.i32(10); });
    field("Internal Error: readWString", [&] { w.raw(utf16("Error")); });
    field(readInt, [&] { w.i32(1); });               // language set count
    field(readInt, [&] { w.i32(2); });               // code length
    field("Internal Error: readString", [&] { w.raw("en"); });
    field(readInt, [&] { w.i32(1); });               // entry count
    field(readInt, [&] { w.i32(1000); });
    field(readInt, [&] { w.i32(10); });
    field("Internal Error: readWString", [&] { w.raw(utf16("Fault")); });
    block = w.bytes;
    return fields;
}

std::vector<Case> blockCutCases() {
    std::vector<uint8_t> block;
    std::vector<Case> cases;
    for (const Field& f : fieldsOfSmallBlock(block)) {
        // At the field's first byte and inside it.
        for (size_t cut : {f.offset, f.offset + f.size / 2}) {
            cases.push_back({"block cut at byte " + std::to_string(cut),
                             rawBlock(std::vector<uint8_t>(block.begin(), block.begin() + cut)), 1, f.failure,
                             {}, nullptr});
        }
    }
    return cases;
}

std::vector<Case> cases() {
    const std::string big(32000, 'v');
    std::vector<Case> table = {
        {"block missing", rawBlock({}), 1, "Internal Error: readInt", {}, nullptr},
        {"last section entry points past the end of the file",
         [](InstallDir& dir, LaunchInput&) {
             if (!dir.pack()) return false;
             std::vector<uint8_t> exe = readBytes(dir.exePath());
             if (!addEmptyLastSection(exe, (uint32_t(exe.size()) + 0x10000) & ~0x1FFu)) return false;
             return writeBytes(dir.exePath(), std::string(exe.begin(), exe.end()));
         },
         1, "Internal Error: readInt", {}, nullptr},
        {"negative configuration count: an empty configuration",
         [](InstallDir& dir, LaunchInput&) {
             BlockBytes w;
             w.header();
             w.i32(-1);
             w.i32(0);
             w.i32(0);
             return dir.packRaw(w.bytes);
         },
         83, "", {}, nullptr},
        {"negative message and language set counts",
         configWith([](BlockBytes& w) {
             w.i32(-1);
             w.i32(INT32_MIN);
         }),
         0, "", {}, mainWasCalled},
        {"huge configuration count",
         [](InstallDir& dir, LaunchInput&) {
             BlockBytes w;
             w.header();
             w.i32(INT32_MAX);
             w.i32(ConfigKey::app_type);
             w.text("0");
             return dir.packRaw(w.bytes);
         },
         1, "Internal Error: readInt", {}, nullptr},
        {"huge message count",
         configWith([](BlockBytes& w) { w.i32(INT32_MAX); }), 1, "Internal Error: readInt", {}, nullptr},
        {"huge language entry count",
         configWith([](BlockBytes& w) {
             w.i32(0);
             w.i32(1);
             w.text("");
             w.i32(INT32_MAX);
         }),
         1, "Internal Error: readInt", {}, nullptr},
        {"negative language entry count",
         configWith([](BlockBytes& w) {
             w.i32(0);
             w.i32(1);
             w.text("");
             w.i32(-5);
         }),
         0, "", {}, mainWasCalled},
        {"huge value length",
         [](InstallDir& dir, LaunchInput&) {
             BlockBytes w;
             w.header();
             w.i32(1);
             w.i32(ConfigKey::main_class);
             w.i32(INT32_MAX);
             w.raw("com.example.Main");
             return dir.packRaw(w.bytes);
         },
         1, "Internal Error: readString", {}, nullptr},
        {"negative value length",
         [](InstallDir& dir, LaunchInput&) {
             BlockBytes w;
             w.header();
             w.i32(1);
             w.i32(ConfigKey::main_class);
             w.i32(-1);
             w.raw(std::string(16, 'x'));
             return dir.packRaw(w.bytes);
         },
         1, "Internal Error: readString", {}, nullptr},
        {"huge message length",
         configWith([](BlockBytes& w) {
             w.i32(1);
             w.i32(1000);
             w.i32(INT32_MAX - 1);
             w.raw(utf16("Error"));
         }),
         1, "Internal Error: readWString", {}, nullptr},
        {"negative message length",
         configWith([](BlockBytes& w) {
             w.i32(1);
             w.i32(1000);
             w.i32(-2);
             w.raw(utf16("Error"));
         }),
         1, "Internal Error: readWString", {}, nullptr},
        {"negative language code length",
         configWith([](BlockBytes& w) {
             w.i32(0);
             w.i32(1);
             w.i32(-1);
             w.i32(0);
         }),
         1, "Internal Error: readString", {}, nullptr},
        {"odd message length drops the half code unit",
         // The included file ends early, so message 1009 is shown.
         [](InstallDir& dir, LaunchInput&) {
             dir.config.addIncludedFile("a.jar", std::vector<uint8_t>(100, 1));
             BlockBytes w;
             w.header();
             writeConfig(w, dir.config);
             w.i32(1);
             w.i32(MessageId::internal_error);
             w.text(utf16("Broken {0}") + "X");
             w.i32(0);
             std::vector<uint8_t> region = plmpack::encodeIncludedFiles(dir.config.includedFiles);
             region.resize(region.size() - 10);
             return dir.packRaw(w.bytes + region);
         },
         1, "Broken 16", {0, 0}, nullptr},
        {"included file cut short",
         [](InstallDir& dir, LaunchInput&) {
             dir.config.addIncludedFile("a.jar", std::vector<uint8_t>(7000, 1));
             dir.config.addIncludedFile("b.jar", std::vector<uint8_t>(7000, 2));
             std::vector<uint8_t> region = plmpack::encodeIncludedFiles(dir.config.includedFiles);
             region.resize(region.size() - 4000);
             return dir.packRaw(plmpack::encodeBlock(dir.config) + region);
         },
         1, "An internal error occurred (error code: 16)", {0, 0}, nullptr},
        {"included file length cut short",
         [](InstallDir& dir, LaunchInput&) {
             dir.config.addIncludedFile("a.jar", std::vector<uint8_t>(10, 1));
             std::vector<uint8_t> region = plmpack::encodeIncludedFiles(dir.config.includedFiles);
             region.resize(5);
             return dir.packRaw(plmpack::encodeBlock(dir.config) + region);
         },
         1, "Internal Error: readLong", {0, 0}, nullptr},
        {"options file with a 100000-character line",
         [](InstallDir& dir, LaunchInput&) {
             dir.config.set(ConfigKey::read_vmoptions_file, "1");
             dir.write(L"app.vmoptions", "-Dbig=" + std::string(100000 - 6, 'x') + "\r\n-Dnext=1\r\n");
             return dir.pack();
         },
         0, "", {},
         [](const InstallDir& dir, const LaunchInput& run, const std::string& name) {
             mainWasCalled(dir, run, name);
             // Pieces of one buffer each, every one an option of its own.
             const std::wstring line = L"-Dbig=" + std::wstring(100000 - 6, L'x');
             for (size_t at = 0; at < line.size(); at += 29999) {
                 EXPECT_TRUE(hasOption(dir, line.substr(at, 29999))) << name << ": piece at " << at;
             }
             EXPECT_TRUE(hasOption(dir, L"-Dnext=1")) << name;
         }},
        {"self-including options file",
         [](InstallDir& dir, LaunchInput&) {
             dir.config.set(ConfigKey::read_vmoptions_file, "1");
             dir.makeDir(L"conf");
             dir.write(L"app.vmoptions", "-Dfirst=1\n-include-options conf\\more.vmoptions\n-Dlast=1\n");
             dir.write(L"conf\\more.vmoptions", "-Dmore=1\n-include-options ..\\app.vmoptions\n"
                                                "-include-options more.vmoptions\n");
             return dir.pack();
         },
         0, "", {},
         [](const InstallDir& dir, const LaunchInput& run, const std::string& name) {
             mainWasCalled(dir, run, name);
             for (const wchar_t* option : {L"-Dfirst=1", L"-Dmore=1", L"-Dlast=1"}) {
                 EXPECT_EQ(countOption(dir, option), 1u) << name << ": " << narrow(option);
             }
         }},
        {"32000-character variable in the working directory",
         [big](InstallDir& dir, LaunchInput& run) {
             dir.config.set(ConfigKey::working_directory, "${BIGVAR}");
             run.options.setEnv[L"BIGVAR"] = widen(big);
             return dir.pack();
         },
         0, "", {},
         [](const InstallDir& dir, const LaunchInput& run, const std::string& name) {
             mainWasCalled(dir, run, name);
             EXPECT_TRUE(contains(dir.logLines(), "ERROR: expanded text cut at 5999 characters")) << name;
         }},
        {"32000-character variable in a class-path entry",
         [big](InstallDir& dir, LaunchInput& run) {
             dir.config.set(ConfigKey::class_path, "E1BIGVAR");
             run.options.setEnv[L"BIGVAR"] = widen(big);
             return dir.pack();
         },
         0, "", {},
         [big](const InstallDir& dir, const LaunchInput& run, const std::string& name) {
             mainWasCalled(dir, run, name);
             // Read up to its buffer, then the separator that the class path option drops again.
             EXPECT_TRUE(hasOption(dir, L"-Djava.class.path=" + widen(big.substr(0, 5999)))) << name;
         }},
        {"32000-character command line",
         [](InstallDir& dir, LaunchInput& run) {
             // The quoted program path, a blank and the arguments: 32000 characters in all.
             run.arguments = L"first " + std::wstring(32000 - (dir.exePath().size() + 3) - 6, L'a');
             return dir.pack();
         },
         0, "", {},
         [](const InstallDir& dir, const LaunchInput& run, const std::string& name) {
             mainWasCalled(dir, run, name);
             const std::wstring last = run.arguments.substr(run.arguments.find(L' ') + 1);
             const Transcript t = dir.transcript();
             ASSERT_FALSE(t.calls("main").empty()) << name;
             std::vector<std::wstring> args = Transcript::strings(t.calls("main")[0].fields.back());
             ASSERT_FALSE(args.empty()) << name;
             EXPECT_EQ(args.back(), last) << name;
         }},
    };
    for (Case& c : blockCutCases()) table.push_back(std::move(c));

    // Version cache values the launcher never writes: the cache is passed
    // over, java.exe is run again and the launch goes on.
    struct CacheDamage {
        const char* name;
        const char* value;
        DWORD type;
        std::string data;
    } damages[] = {
        {"LastWriteTime as REG_SZ", "LastWriteTime", REG_SZ, std::string("12345678\0", 9)},
        {"LastWriteTime of 4 bytes", "LastWriteTime", REG_BINARY, std::string("\1\2\3\4", 4)},
        {"Version as REG_DWORD", "Version", REG_DWORD, std::string("\x11\0\0\0", 4)},
        {"Version of 7000 bytes", "Version", REG_SZ, std::string(7000, '1')},
    };
    for (const CacheDamage& d : damages) {
        table.push_back({std::string("version cache ") + d.name,
                         [d](InstallDir& dir, LaunchInput& run) {
                             dir.config.set(ConfigKey::min_java_version, "1.7");
                             if (!dir.pack()) return false;
                             deleteCacheKey(dir);
                             // A first run fills the cache; then one of its values is damaged.
                             ProcessResult first = dir.run(run.arguments, run.options);
                             EXPECT_EQ(first.exitCode, 0u) << first.err;
                             run.probesBefore = dir.javaRuns(L"jre\\bin").size();
                             EXPECT_EQ(run.probesBefore, 1u);
                             DeleteFileW(dir.file(L"jre\\bin\\server\\testjvm-transcript.txt").c_str());
                             return setCacheValue(dir, d.value, d.type, d.data);
                         },
                         0, "", {},
                         [](const InstallDir& dir, const LaunchInput& run, const std::string& name) {
                             mainWasCalled(dir, run, name);
                             EXPECT_EQ(dir.javaRuns(L"jre\\bin").size(), run.probesBefore + 1) << name;
                             deleteCacheKey(dir);
                         }});
    }
    return table;
}

TEST(BadInput, EachCaseEndsWithItsMessageAndLeavesOnlyWhatIsKept) {
    for (const Case& c : cases()) {
        InstallDir dir;
        LaunchInput run;
        run.options.setEnv[L"TARNWHEEL_LOG"] = L"yes";
        if (!c.setup(dir, run)) {
            ADD_FAILURE() << c.name << ": setup failed";
            continue;
        }
        ProcessResult r = dir.run(run.arguments, run.options);
        ASSERT_TRUE(r.started) << c.name;
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_EQ(firstLine(r.err), c.stderrLine) << c.name;
        expectLeftovers(dir, c.leftovers, c.name);
        if (c.check) c.check(dir, run, c.name);
    }
}

}  // namespace
