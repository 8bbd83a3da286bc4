// Names and message texts of the single-instance guard that need no system
// call: kernel object names, the mailslot name, the process-id record's
// value, the argument text that a second start hands over and the marker
// that stands for an empty one.
#pragma once
#include <cstddef>
#include <string>

// Several-instances mode tries the numbers 0 to this one, then keeps the last.
constexpr int kMaxInstanceNumber = 100000;
// Whole semaphore names, number included, fit this many characters.
constexpr size_t kSemaphoreNameChars = 6000;
// Room kept behind the base name for the decimal instance number.
constexpr size_t kInstanceNumberDigits = 6;

constexpr const char* kGlobalNamespace = "Global\\";
constexpr const char* kLocalNamespace = "Local\\";
constexpr const char* kMailslotPrefix = "\\\\.\\mailslot\\tarnwheel_notification_";
// A running instance is told about a start without arguments with this text.
constexpr const char16_t* kEmptyCommandLineMarker = u"__twl_empty_command_line";

// Integrity levels as the last part of a mandatory label SID.
constexpr unsigned long kIntegrityLow = 0x1000;
constexpr unsigned long kIntegrityMedium = 0x2000;
// Whether a mailslot with this label may be the running instance's for a
// writer at callerLevel: an object without a label counts as medium, and an
// instance at medium or above gets no higher label by default, so a label
// below the writer's level (capped at medium) marks a lower-integrity
// process's object, which must not receive the command line.
bool mailslotLabelAcceptable(unsigned long objectLevel, unsigned long callerLevel);

// Appends source to target with every backslash and blank replaced by '_'.
void toObjectName(std::string& target, const std::string& source);
// "Global\" or "Local\" followed by the instance key in object-name form, cut
// so that an instance number still fits the name buffer.
std::string semaphoreBaseName(bool global, const std::string& instanceKey);
std::string numberedSemaphoreName(const std::string& baseName, int number);
std::string mailslotNameFor(unsigned long processId);
// The process id in the bytes of a running instance's record, whatever the
// value's type: exactly four bytes, least significant first; anything else
// is no process id (0), as is a zero.
unsigned long pidFromRecord(const std::string& bytes);

// The command line after the program name: a leading double quote runs to
// the next one, otherwise the name ends at the first blank; the text starts
// after the first blank behind the name, further blanks skipped. Only blanks
// count as separators, not tabs.
template <typename String>
String argumentText(const String& commandLine) {
    size_t end;
    if (!commandLine.empty() && commandLine[0] == '"') {
        end = commandLine.find('"', 1);
        if (end == String::npos) return String();
    } else {
        end = 0;
    }
    size_t blank = commandLine.find(' ', end);
    if (blank == String::npos) return String();
    size_t start = commandLine.find_first_not_of(' ', blank);
    return start == String::npos ? String() : commandLine.substr(start);
}

// The text that one notification message carries (as UTF-16 code units).
template <typename String>
String notificationText(const String& argumentText) {
    if (!argumentText.empty()) return argumentText;
    String marker;
    for (const char16_t* c = kEmptyCommandLineMarker; *c != 0; ++c) marker.push_back(typename String::value_type(*c));
    return marker;
}
// Whether count 16-bit units (of any 16-bit unit type) are exactly the marker.
template <typename Unit>
bool isEmptyCommandLineMarker(const Unit* units, size_t count) {
    size_t i = 0;
    for (; i < count; ++i) {
        if (kEmptyCommandLineMarker[i] == 0 || char16_t(units[i]) != kEmptyCommandLineMarker[i]) return false;
    }
    return kEmptyCommandLineMarker[i] == 0;
}
