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
