// The manifest the packer writes: supported systems, execution level, DPI awareness, long paths.
#include <algorithm>
#include <cstring>
#include <set>

#include "image/pe_image.h"
#include "plmpack/image.h"

namespace plmpack {

namespace {

// ---- Manifest ----

struct ArchitectureName {
    uint16_t machine;
    const char* name;
};
const ArchitectureName architectures[] = {{0x8664, "amd64"}, {0x014C, "x86"}, {0xAA64, "arm64"}};

const char* levelName(ExecutionLevel level) {
    switch (level) {
        case ExecutionLevel::highestAvailable: return "highestAvailable";
        case ExecutionLevel::requireAdministrator: return "requireAdministrator";
        case ExecutionLevel::asInvoker: break;
    }
    return "asInvoker";
}

}  // namespace

// ---- Manifest ----

std::string manifestText(ExecutionLevel level, DpiAwareness dpi, uint16_t machine) {
    const char* architecture = "*";
    for (const auto& a : architectures)
        if (a.machine == machine) architecture = a.name;
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
        "  <assemblyIdentity version=\"1.0.0.0\" processorArchitecture=\"" + std::string(architecture) +
        "\" name=\"pluma.launcher\" type=\"win32\"/>\n"
        "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "    <security>\n"
        "      <requestedPrivileges>\n"
        "        <requestedExecutionLevel level=\"" + levelName(level) + "\" uiAccess=\"false\"/>\n"
        "      </requestedPrivileges>\n"
        "    </security>\n"
        "  </trustInfo>\n"
        "  <dependency>\n"
        "    <dependentAssembly>\n"
        "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n"
        "                        processorArchitecture=\"" + architecture +
        "\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
        "    </dependentAssembly>\n"
        "  </dependency>\n"
        "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
        "    <application>\n"
        "      <!-- Windows Vista -->\n"
        "      <supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\n"
        "      <!-- Windows 7 -->\n"
        "      <supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\n"
        "      <!-- Windows 8 -->\n"
        "      <supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\n"
        "      <!-- Windows 8.1 -->\n"
        "      <supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\n"
        "      <!-- Windows 10 -->\n"
        "      <supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\n"
        "    </application>\n"
        "  </compatibility>\n";
    text +=
        "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "    <windowsSettings>\n";
    if (dpi != DpiAwareness::unaware) {
        // dpiAware for systems before Windows 10 1607, dpiAwareness after it.
        text += "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">";
        text += dpi == DpiAwareness::perMonitorV2 ? "true/pm" : "true";
        text += "</dpiAware>\n";
        if (dpi == DpiAwareness::perMonitorV2)
            text +=
                "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                "PerMonitorV2, PerMonitor</dpiAwareness>\n";
    }
    // Every manifest: the launcher takes paths past 260 characters, and with
    // the system's long-path setting so do the functions it calls plainly.
    text +=
        "      <longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>\n"
        "    </windowsSettings>\n"
        "  </application>\n"
        "</assembly>\n";
    return text;
}

}  // namespace plmpack
