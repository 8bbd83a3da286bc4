// The structured configuration's values and the block texts they stand for:
// option lines, class-path entries, search sequences, Java versions. Pure
// text logic, shared by the TOML reader, the dump and the build checks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plmpack::detail {

// The launcher's tokenizer (blanks separate, a quoted piece joins the text
// before it, no escapes), so that the packer can check what arrives.
std::vector<std::string> splitOptionLine(const std::string& text);

// One token per item, separated by blanks: an item with a blank, a single
// quote or a variable reference goes in double quotes, one with a double
// quote in single quotes. The launcher expands variables before it splits
// the line, so the quotes keep a value with blanks inside its item. Fails for
// an item that holds both kinds of quote and so cannot arrive whole.
bool joinOptionLine(const std::vector<std::string>& items, std::string& out, std::string& error);
// A "${...}" or "%...%" reference, which the launcher replaces by a value.
bool holdsVariable(const std::string& item);
// The items that hold a blank followed by "-D" or "-X" (and so "-XX:"): most
// likely two options written as one. Each warning names its item.
std::vector<std::string> joinedOptionWarnings(const std::vector<std::string>& items);

// Every JVM option starts with '-' (or is a ${VARIABLE} that expands to
// options); anything else is a piece of an option split at a blank.
bool checkVmOptions(const std::vector<std::string>& options, std::string& error);

// A class-path entry of key 121: 'A' file or folder, 'E' environment
// variable, 'S' every jar and zip of a folder; required or optional.
struct ClassPathEntry {
    char type = 'A';
    bool required = true;
    std::string value;
};
std::string encodeClassPath(const std::vector<ClassPathEntry>& entries);
// A class-path path with '*' or '?' (isPattern). "dir/*" and "dir/*.jar"
// ("*", "*.jar" for the executable's own folder) stand for a scan of that
// folder: true with the folder in `folder` ("." for the executable's own).
// Any other pattern is refused with what to write instead.
bool classPathPattern(const std::string& path, bool& isPattern, std::string& folder, std::string& error);
// Also the check of a flat key 121: every entry needs a type letter (A, D, E,
// S), a required flag and a value.
bool decodeClassPath(const std::string& text, std::vector<ClassPathEntry>& out, std::string& error);

// An entry of the search sequence, key 128: a type letter and its text.
struct SearchEntry {
    char type = 'B';
    std::string value;
};
// "B.\jre;EJAVA_HOME;V;Y;": every entry ends with ';'.
std::string encodeSearch(const std::vector<SearchEntry>& entries);
bool decodeSearch(const std::string& text, std::vector<SearchEntry>& out, std::string& error);
// A bundled folder as the search writes it: relative names start with ".\".
std::string bundledFolder(const std::string& path);

// The search the packer writes when a configuration sets none: the bundled
// jre folder, JAVA_HOME, the installed runtimes of current vendors, the registry.
extern const char* const kDefaultSearch;

// Digits separated by '.', '_', '-' or '+' ("1.8", "11", "17.0.2", "1.8.0_202").
// "1.9" and later 1.x are refused: Java 9 and later are not called 1.x, and
// "1.17" would be met by every Java 1.x and by none of Java 17.
bool checkJavaVersion(const std::string& text, std::string& error);
// Java 8 and older report themselves as 1.x: "8" (or "8.0.292") becomes
// "1.8" ("1.8.0.292"), so that a range written as Java developers say it
// admits the runtimes it names.
std::string asReportedJavaVersion(const std::string& text);
// A minimum above the maximum admits no runtime at all (the maximum is a prefix).
bool versionRangeUsable(const std::string& min, const std::string& max);
// "Java 11 to 21", "Java 11 or later", "Java up to 1.8", "Java".
std::string describeVersionRange(const std::string& min, const std::string& max);

// A dotted Java class name ("com.acme.Main", nested classes with '$').
bool checkMainClass(const std::string& name, std::string& error);
// Only http:// and https:// addresses in printable ASCII, without blanks and
// double quotes, may be opened by the launcher (its isDownloadAddress).
bool checkDownloadUrl(const std::string& url, std::string& error);

// [application] environment, as the block carries it: one "NAME=value" a
// line. A name is not empty and holds no "="; neither a name nor a value
// holds a line break or NUL (the block's separators).
bool checkEnvironmentEntry(const std::string& name, const std::string& value, std::string& error);
std::string encodeEnvironment(const std::vector<std::pair<std::string, std::string>>& variables);
bool decodeEnvironment(const std::string& text, std::vector<std::pair<std::string, std::string>>& variables,
                       std::string& error);
// Exit codes as the block carries them: decimal, 0 to 4294967295, with commas.
std::string encodeExitCodes(const std::vector<uint32_t>& codes);
bool decodeExitCodes(const std::string& text, std::vector<uint32_t>& codes, std::string& error);
// An integer value's text within [min, max] (the launcher reads such keys as ints).
// A switch's value as the launcher reads it: a decimal number other than 0.
bool switchOn(const std::string* value);

bool checkIntegerText(const std::string& what, const std::string& text, int64_t min, int64_t max,
                      std::string& error);
// The taskbar identity: 1 to 128 characters without blanks or control
// characters, as the shell takes it ("Acme.Editor").
bool checkAppUserModelId(const std::string& id, std::string& error);
// The closest of `known` to a misspelt `name`, or "" when none is close.
std::string nearestName(const std::string& name, const std::vector<std::string>& known);
// " (did you mean 'x'?)" or "".
std::string didYouMean(const std::string& name, const std::vector<std::string>& known);

// Path keys: a tab, line feed, backspace or form feed in a path comes from a
// Windows path written in a basic string ("C:\temp" holds a tab).
bool checkPathText(const std::string& what, const std::string& value, std::string& error);

}  // namespace plmpack::detail
