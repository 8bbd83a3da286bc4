// What a later start hands over and how an instance names itself, over
// arbitrary command lines, instance keys and mailslot messages: the argument
// text is a tail of the command line, names always fit their buffer with the
// instance number, and only the exact marker stands for an empty text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "instance/instance_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool global = (input.byte() & 1) != 0;
    const uint32_t number = input.u32() % (kMaxInstanceNumber + 1);
    const std::string key = input.text();
    const std::string rest = input.rest();

    const std::wstring commandLine = widenForFuzz(rest);
    const std::wstring arguments = argumentText(commandLine);
    FUZZ_CHECK(arguments.size() <= commandLine.size());
    FUZZ_CHECK(commandLine.compare(commandLine.size() - arguments.size(), arguments.size(), arguments) == 0);
    FUZZ_CHECK(arguments.empty() || arguments[0] != L' ');

    const std::wstring message = notificationText(arguments);
    FUZZ_CHECK(!message.empty());
    FUZZ_CHECK(isEmptyCommandLineMarker(message.data(), message.size()) ==
               (arguments.empty() || arguments == notificationText(std::wstring())));

    // A message of any length, as a sender may write it.
    std::u16string units(rest.begin(), rest.end());
    const bool marker = isEmptyCommandLineMarker(units.data(), units.size());
    FUZZ_CHECK(marker == (units == kEmptyCommandLineMarker));

    const std::string prefix = global ? kGlobalNamespace : kLocalNamespace;
    const std::string base = semaphoreBaseName(global, key);
    const std::string numbered = numberedSemaphoreName(base, int(number));
    FUZZ_CHECK(numbered.size() < kSemaphoreNameChars);
    FUZZ_CHECK(base.rfind(prefix, 0) == 0);
    FUZZ_CHECK(base.find_first_of("\\ ", prefix.size()) == std::string::npos);
    return 0;
}
