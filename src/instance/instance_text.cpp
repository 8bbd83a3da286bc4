#include "instance/instance_text.h"

#include <string>

void toObjectName(std::string& target, const std::string& source) {
    for (char c : source) target.push_back(c == '\\' || c == ' ' ? '_' : c);
}

std::string semaphoreBaseName(bool global, const std::string& instanceKey) {
    std::string name = global ? kGlobalNamespace : kLocalNamespace;
    toObjectName(name, instanceKey);
    const size_t room = kSemaphoreNameChars - 1 - kInstanceNumberDigits;
    if (name.size() > room) name.resize(room);
    return name;
}

std::string numberedSemaphoreName(const std::string& baseName, int number) {
    return baseName + std::to_string(number);
}

std::string mailslotNameFor(unsigned long processId) { return kMailslotPrefix + std::to_string(processId); }

bool mailslotLabelAcceptable(unsigned long objectLevel, unsigned long callerLevel) {
    const unsigned long required = callerLevel < kIntegrityMedium ? callerLevel : kIntegrityMedium;
    return objectLevel >= required;
}

unsigned long pidFromRecord(const std::string& bytes) {
    if (bytes.size() != 4) return 0;
    unsigned long pid = 0;
    for (size_t i = 4; i-- > 0;) pid = (pid << 8) | static_cast<unsigned char>(bytes[i]);
    return pid;
}
