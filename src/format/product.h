// Values of configuration keys that the launcher branches on and the packer
// writes: the product kind (key 2001) and the application type (key 107).
#pragma once

// The first character of key 2001 chooses the product family: the launcher
// class, a few system properties, the helper library and the first-run hook.
enum class ProductKind : char {
    None = 0,  // the key is absent or empty
    Launcher = 'e',
    Installer = 'i',
};

// Key 107. A GUI application needs javaw.exe and tells the launcher class so;
// every type but these two sends errors to standard error instead of dialogs.
namespace AppType {
constexpr int gui = 1;
constexpr int dialogsOnly = 5;  // not a GUI application, yet errors stay in message boxes
}  // namespace AppType

// A Windows service (keys 3100 to 3111): when the service manager starts it
// (key 3104), and how many restarts its recovery actions hold at most (key
// 3110).
enum class ServiceStart { Auto = 0, Delayed = 1, Manual = 2, Disabled = 3 };
constexpr int kMaxServiceRestarts = 64;
// The separator of the service's dependencies in key 3108 ("Tcpip/Dnscache").
constexpr char kDependencySeparator = '/';

// Restarts counted per minute at most (key 3208); a larger max_restarts
// counts as this, and the packer refuses more.
constexpr int kMaxRestartsLimit = 100;

// The heap as a share of the physical memory (keys 3200, 3201): 1 to this many percent.
constexpr int kMaxHeapPercent = 100;
