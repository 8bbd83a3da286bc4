#include "files/variable_expansion.h"

#include "base/format.h"
#include "base/log.h"

namespace {

enum class Source { LauncherDir, LauncherTempDir, Separator, JvmHome, TempRoot };

struct FixedName {
    const char* name;
    Source source;
};

// Replaced in this order, so a value that holds a name of a later row is
// expanded by that row.
constexpr FixedName kFixedNames[] = {
    {"%PLUMA_EXEDIR%", Source::LauncherDir},
    {"%TARNWHEEL_EXEDIR%", Source::LauncherDir},
    {"%PLUMA_TEMPDIR%", Source::LauncherTempDir},
    {"%TARNWHEEL_TEMPDIR%", Source::LauncherTempDir},
    {"%PLUMA_PATHLIST_SEPARATOR%", Source::Separator},
    {"%TARNWHEEL_PATHLIST_SEPARATOR%", Source::Separator},
    {"%PLUMA_JVM_HOME%", Source::JvmHome},
    {"%TARNWHEEL_JVM_HOME%", Source::JvmHome},
    {"${PLUMA_EXEDIR}", Source::LauncherDir},
    {"${TARNWHEEL_EXEDIR}", Source::LauncherDir},
    {"${PLUMA_TEMPDIR}", Source::LauncherTempDir},
    {"${TARNWHEEL_TEMPDIR}", Source::LauncherTempDir},
    {"${PLUMA_PATHLIST_SEPARATOR}", Source::Separator},
    {"${TARNWHEEL_PATHLIST_SEPARATOR}", Source::Separator},
    {"${PLUMA_JVM_HOME}", Source::JvmHome},
    {"${TARNWHEEL_JVM_HOME}", Source::JvmHome},
    {"${launcher:sys.launcherDirectory}", Source::LauncherDir},
    {"${launcher:sys.launcherTempDirectory}", Source::LauncherTempDir},
    {"${launcher:sys.pathlistSeparator}", Source::Separator},
    {"${launcher:sys.jvmHome}", Source::JvmHome},
    {"${launcher:sys.tempDir}", Source::TempRoot},
};

constexpr char kSeparator[] = ";";

template <typename Text>
Text asText(const std::string& ascii) {
    return Text(ascii.begin(), ascii.end());
}

// The shared replacement loop; logOne writes the form's own log line.
template <typename Text, typename Log>
int replaceAll(Text& text, const Text& name, const Text& value, size_t capacity, Log logOne) {
    if (name.empty()) return 0;
    const size_t limit = capacity > 0 ? capacity - 1 : 0;
    int count = 0;
    size_t pos = 0;
    while (pos < text.size() && (pos = text.find(name, pos)) != Text::npos) {
        Text rest = text.substr(pos + name.size());
        text.resize(pos);
        text += value;
        const size_t next = text.size();
        text += rest;
        if (text.size() > limit) {
            text.resize(limit);
            logError(L"expanded text cut at %d characters", int(limit));
        }
        logOne(text);
        ++count;
        pos = next;
    }
    return count;
}

template <typename Text>
Text upperAscii(Text text) {
    for (auto& c : text) {
        if (c >= 'a' && c <= 'z') c = typename Text::value_type(c - 'a' + 'A');
    }
    return text;
}

// "${NAME}" for every entry, then its upper-case form, so that a reference
// to PATH also finds a variable stored as Path.
template <typename Text, typename Replace>
void replaceEnvironment(Text& text, const std::vector<Text>& environment, Replace replace) {
    for (const Text& entry : environment) {
        const size_t equals = entry.find('=');
        if (equals == Text::npos) continue;
        const Text value = entry.substr(equals + 1);
        const Text reference = asText<Text>("${") + entry.substr(0, equals) + asText<Text>("}");
        replace(text, reference, value);
        // An upper-case name is its own upper-case form; a second pass would
        // expand a value that holds its own reference once more.
        const Text upper = upperAscii(reference);
        if (upper != reference) replace(text, upper, value);
    }
}

}  // namespace

int replaceVariableW(std::wstring& text, const std::wstring& name, const std::wstring& value, size_t capacity) {
    return replaceAll(text, name, value, capacity, [&](const std::wstring& now) {
        logLine(L"expanding2 %s to %s in %s.", name.c_str(), value.c_str(), now.c_str());
    });
}

int replaceVariableWA(std::wstring& text, const std::wstring& name, const std::string& value, size_t capacity) {
    return replaceAll(text, name, widenBytes(value), capacity, [&](const std::wstring& now) {
        logLine(L"expanding2 %s to %S in %s.", name.c_str(), value.c_str(), now.c_str());
    });
}

int replaceVariableA(std::string& text, const std::string& name, const std::string& value, size_t capacity) {
    return replaceAll(text, name, value, capacity, [&](const std::string& now) {
        logLine(L"expanding2 %S to %S in %S.", name.c_str(), value.c_str(), now.c_str());
    });
}

bool mayHoldVariableReference(const std::wstring& text) {
    return text.find(L'%') != std::wstring::npos || text.find(L"${") != std::wstring::npos;
}

bool mayHoldVariableReference(const std::string& text) {
    return text.find('%') != std::string::npos || text.find("${") != std::string::npos;
}

void expandWithValuesW(std::wstring& text, const ExpansionValuesW& values, size_t capacity) {
    for (const FixedName& row : kFixedNames) {
        const std::wstring name = asText<std::wstring>(row.name);
        switch (row.source) {
            case Source::LauncherDir: replaceVariableW(text, name, values.launcherDir, capacity); break;
            case Source::LauncherTempDir: replaceVariableWA(text, name, values.launcherTempDir, capacity); break;
            case Source::Separator: replaceVariableWA(text, name, kSeparator, capacity); break;
            case Source::JvmHome: replaceVariableWA(text, name, values.jvmHome, capacity); break;
            case Source::TempRoot: replaceVariableW(text, name, values.tempRoot, capacity); break;
        }
    }
    replaceEnvironment(text, values.environment, [&](std::wstring& t, const std::wstring& n, const std::wstring& v) {
        replaceVariableW(t, n, v, capacity);
    });
}

void expandWithValuesA(std::string& text, const ExpansionValuesA& values, size_t capacity) {
    for (const FixedName& row : kFixedNames) {
        const std::string name = row.name;
        switch (row.source) {
            case Source::LauncherDir: replaceVariableA(text, name, values.launcherDir, capacity); break;
            case Source::LauncherTempDir: replaceVariableA(text, name, values.launcherTempDir, capacity); break;
            case Source::Separator: replaceVariableA(text, name, kSeparator, capacity); break;
            case Source::JvmHome: replaceVariableA(text, name, values.jvmHome, capacity); break;
            case Source::TempRoot: replaceVariableA(text, name, values.tempRoot, capacity); break;
        }
    }
    replaceEnvironment(text, values.environment, [&](std::string& t, const std::string& n, const std::string& v) {
        replaceVariableA(t, n, v, capacity);
    });
}
