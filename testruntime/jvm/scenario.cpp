#include "scenario.h"

#include <cerrno>
#include <cstdlib>

#include "text.h"

namespace testjvm {
namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool parseNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == 0;
}

std::wstring widenUtf8(const std::string& text) {
    std::u16string u = fromUtf8(text);
    return std::wstring(u.begin(), u.end());
}

bool isBehaviourName(const std::string& name) {
    for (const char* known : kBehaviourNames)
        if (name == known) return true;
    return false;
}

// "sleep 10", "return true", ...: the word and the text after it.
void splitWord(const std::string& step, std::string& word, std::string& rest) {
    size_t blank = step.find_first_of(" \t");
    word = step.substr(0, blank);
    rest = blank == std::string::npos ? "" : trim(step.substr(blank));
}

}  // namespace

const Behaviour& Scenario::behaviour(const std::string& method) const {
    static const Behaviour plainReturn = {Step{}};
    auto it = behaviours.find(method);
    return it == behaviours.end() ? plainReturn : it->second;
}

namespace {

// What a step's parser made of a step: not its word, read, or refused.
enum class Parsed { NotMine, Read, Refused };

// One step's text: the word, the text after it, and that text's first word
// and the rest.
struct StepText {
    std::string current, word, rest, argument, extra;
};

Parsed refuse(std::string& error, const std::string& text) {
    error = text;
    return Parsed::Refused;
}

// The steps that wait or take a number of milliseconds.
Parsed parseTimedStep(const StepText& t, Step& step, std::string& error) {
    if (t.word == "sleep" || t.word == "thread") {
        step.kind = t.word == "sleep" ? StepKind::Sleep : StepKind::Thread;
        if (!parseNumber(t.rest, step.number) || step.number < 0) {
            return refuse(error, t.word + " needs a number of milliseconds: \"" + t.current + "\"");
        }
    } else if (t.word == "await-startups") {
        step.kind = StepKind::AwaitStartups;
        if (!parseNumber(t.argument, step.number) || !parseNumber(t.extra, step.timeout) || step.number < 0 ||
            step.timeout < 0) {
            return refuse(error, "await-startups needs a count and milliseconds: \"" + t.current + "\"");
        }
    } else if (t.word == "wait-event") {
        step.kind = StepKind::WaitEvent;
        step.line = t.argument;
        if (t.argument.empty() || !parseNumber(t.extra, step.timeout) || step.timeout < 0) {
            return refuse(error, "wait-event needs an event name and milliseconds: \"" + t.current + "\"");
        }
    } else {
        return Parsed::NotMine;
    }
    return Parsed::Read;
}

// The steps that print, read or signal something and go on.
Parsed parseActionStep(const StepText& t, Step& step, std::string& error) {
    if (t.word == "print") {
        step.kind = StepKind::Print;
        step.line = t.rest;
    } else if (t.word == "echo-input" && t.rest.empty()) {
        step.kind = StepKind::EchoInput;
    } else if (t.word == "cwd" && t.rest.empty()) {
        step.kind = StepKind::Cwd;
    } else if (t.word == "env") {
        step.kind = StepKind::Env;
        step.line = t.rest;
        if (t.rest.empty()) return refuse(error, "env needs a variable's name");
    } else if (t.word == "set-event") {
        step.kind = StepKind::SetEvent;
        step.line = t.rest;
        if (t.rest.empty() || t.rest.find_first_of(" \t") != std::string::npos) {
            return refuse(error, "set-event needs an event name: \"" + t.current + "\"");
        }
    } else {
        return Parsed::NotMine;
    }
    return Parsed::Read;
}

// The steps that end the method or the process: nothing may follow them.
Parsed parseEndStep(const StepText& t, Step& step, std::string& error) {
    if (t.word == "crash") {
        step.kind = StepKind::Crash;
        if (!parseNumber(t.rest, step.number) || step.number < 0 || step.number > 0xFFFFFFFFll) {
            return refuse(error, "crash needs a status: \"" + t.current + "\"");
        }
    } else if (t.word == "fatal-error" && t.rest.empty()) {
        step.kind = StepKind::FatalError;
    } else if (t.word == "return") {
        if (t.rest.empty()) {
            step.kind = StepKind::Return;
        } else if (t.rest == "true" || t.rest == "false") {
            step.kind = t.rest == "true" ? StepKind::ReturnTrue : StepKind::ReturnFalse;
        } else {
            return refuse(error, "return takes nothing, true or false: \"" + t.current + "\"");
        }
    } else if (t.word == "exit") {
        step.kind = StepKind::Exit;
        if (!parseNumber(t.rest, step.number)) return refuse(error, "exit needs a code: \"" + t.current + "\"");
    } else {
        return Parsed::NotMine;
    }
    return Parsed::Read;
}

// "throw TEXT": the text is everything after the word, semicolons included.
bool parseThrow(const std::string& rest, Behaviour& behaviour, std::string& error) {
    if (rest.empty()) {
        error = "throw needs the exception's text";
        return false;
    }
    Step step;
    step.kind = StepKind::Throw;
    step.text = fromUtf8(rest);
    behaviour.push_back(step);
    return true;
}

}  // namespace

bool parseBehaviour(const std::string& text, Behaviour& behaviour, std::string& error) {
    behaviour.clear();
    std::string remaining = trim(text);
    while (!remaining.empty()) {
        StepText t;
        splitWord(remaining, t.word, t.rest);
        if (t.word == "throw") return parseThrow(t.rest, behaviour, error);
        size_t end = remaining.find(';');
        t.current = trim(remaining.substr(0, end));
        remaining = end == std::string::npos ? "" : trim(remaining.substr(end + 1));
        splitWord(t.current, t.word, t.rest);
        splitWord(t.rest, t.argument, t.extra);
        Step step;
        Parsed parsed = parseTimedStep(t, step, error);
        if (parsed == Parsed::NotMine) parsed = parseActionStep(t, step, error);
        bool last = false;
        if (parsed == Parsed::NotMine) {
            parsed = parseEndStep(t, step, error);
            last = true;
        }
        if (parsed == Parsed::NotMine) error = "unknown step \"" + t.current + "\"";
        if (parsed != Parsed::Read) return false;
        behaviour.push_back(step);
        if (last && !remaining.empty()) {
            error = "nothing may follow \"" + t.current + "\"";
            return false;
        }
    }
    if (behaviour.empty()) {
        error = "empty behaviour";
        return false;
    }
    return true;
}

namespace {

// "com/acme/Main.stop()V": the class, the name, the signature.
bool applyStopMethod(Scenario& scenario, const std::string& value, std::string& error) {
    size_t paren = value.find('(');
    size_t dot = value.rfind('.', paren);
    std::string signature = paren == std::string::npos ? "" : value.substr(paren);
    if (dot == std::string::npos || dot == 0 || dot + 1 >= paren ||
        (signature != "()V" && signature != "([Ljava/lang/String;)V")) {
        error = "stop-method needs class.name()V or class.name([Ljava/lang/String;)V: \"" + value + "\"";
        return false;
    }
    scenario.stopClass = value.substr(0, dot);
    scenario.stopName = value.substr(dot + 1, paren - dot - 1);
    scenario.stopSignature = signature;
    return true;
}

// Names separated by blanks, tabs or commas.
void addMissingItems(Scenario& scenario, const std::string& value) {
    std::string item;
    for (char c : value + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!item.empty()) scenario.missing.insert(item);
            item.clear();
        } else {
            item += c;
        }
    }
}

bool applyBehaviour(Scenario& scenario, const std::string& name, const std::string& value, std::string& error) {
    Behaviour behaviour;
    if (!parseBehaviour(value, behaviour, error)) {
        error = name + ": " + error;
        return false;
    }
    // Only firstRun answers with a boolean; the others are void methods.
    StepKind end = behaviour.back().kind;
    bool boolean = end == StepKind::ReturnTrue || end == StepKind::ReturnFalse;
    if (name == "firstRun" && end == StepKind::Return) {
        error = "firstRun returns true or false";
        return false;
    }
    if (name != "firstRun" && boolean) {
        error = name + " returns nothing";
        return false;
    }
    scenario.behaviours[name] = behaviour;
    return true;
}

}  // namespace

bool applySetting(Scenario& scenario, const std::string& name, const std::string& value,
                  const std::wstring& base, std::string& error) {
    if (name == "transcript") {
        if (value.empty()) {
            error = "transcript needs a path";
            return false;
        }
        scenario.transcript = widenUtf8(value);
        scenario.transcriptBase = base;
        return true;
    }
    if (name == "create") {
        long long code = 0;
        if (!parseNumber(value, code) || code > 0 || code < -0x7FFFFFFFLL) {
            error = "create needs 0 or a negative code: \"" + value + "\"";
            return false;
        }
        scenario.createResult = int(code);
        return true;
    }
    if (name == "exit-at-create") {
        long long code = 0;
        if (!parseNumber(value, code) || code < 0 || code > 0x7FFFFFFFLL) {
            error = "exit-at-create needs an exit code of 0 or more: \"" + value + "\"";
            return false;
        }
        scenario.exitAtCreate = int(code);
        return true;
    }
    if (name == "record-memory") {
        if (value != "true" && value != "false") {
            error = "record-memory needs true or false: \"" + value + "\"";
            return false;
        }
        scenario.recordMemory = value == "true";
        return true;
    }
    if (name == "shutdown-hook") {
        if (value.empty()) {
            error = "shutdown-hook needs the line it prints";
            return false;
        }
        scenario.shutdownHook = value;
        return true;
    }
    if (name == "stop-method") return applyStopMethod(scenario, value, error);
    if (name == "missing") {
        addMissingItems(scenario, value);
        return true;
    }
    if (isBehaviourName(name)) return applyBehaviour(scenario, name, value, error);
    error = "unknown setting \"" + name + "\"";
    return false;
}

bool applyScenarioText(Scenario& scenario, const std::string& text, const std::wstring& base,
                       std::string& error) {
    std::string body = text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
    size_t start = 0;
    int lineNumber = 0;
    while (start <= body.size()) {
        size_t end = body.find('\n', start);
        std::string line = trim(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? body.size() + 1 : end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(lineNumber) + ": expected name = value";
            return false;
        }
        if (!applySetting(scenario, trim(line.substr(0, eq)), trim(line.substr(eq + 1)), base, error)) {
            error = "line " + std::to_string(lineNumber) + ": " + error;
            return false;
        }
    }
    return true;
}

}  // namespace testjvm
