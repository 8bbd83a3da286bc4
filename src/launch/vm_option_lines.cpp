#include "launch/vm_option_lines.h"

namespace {

struct LinePrefix {
    const wchar_t* text;
    VmOptionLineKind kind;
};

constexpr LinePrefix kLinePrefixes[] = {
    {L"-include-options ", VmOptionLineKind::IncludeOptions},
    {L"-classpath ", VmOptionLineKind::ClassPathReplace},
    {L"-classpath/p ", VmOptionLineKind::ClassPathPrepend},
    {L"-classpath/a ", VmOptionLineKind::ClassPathAppend},
};

}  // namespace

bool trimVmOptionLine(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) {
        line.clear();
        return false;
    }
    size_t end = line.find_last_not_of(' ');
    line = line.substr(start, end - start + 1);
    return line[0] != '#';
}

ClassifiedVmOptionLine classifyVmOptionLine(const std::wstring& line) {
    for (const LinePrefix& prefix : kLinePrefixes) {
        const std::wstring text = prefix.text;
        if (line.compare(0, text.size(), text) == 0) return {prefix.kind, line.substr(text.size())};
    }
    return {VmOptionLineKind::Option, line};
}

void storeVmOptionLine(VmOptionLineKind kind, const std::string& rest, VmOptionSet& options) {
    switch (kind) {
        case VmOptionLineKind::ClassPathReplace: options.classPathReplace = rest; break;
        case VmOptionLineKind::ClassPathPrepend: options.classPathPrepend = rest; break;
        case VmOptionLineKind::ClassPathAppend: options.classPathAppend = rest; break;
        case VmOptionLineKind::Option: options.vmOptions.push_back(rest); break;
        case VmOptionLineKind::IncludeOptions: break;
    }
}
