// Buffer sizes that show in behaviour: values are cut to them, and log lines
// report them.
#pragma once
#include <cstddef>

constexpr size_t kPathChars = 6000;       // paths, configuration values, composed texts
constexpr size_t kLogLineChars = 6000;    // one formatted log line
constexpr size_t kCopyBufferBytes = 6000; // one read of an included file's content
