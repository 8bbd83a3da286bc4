// What a test makes the test JVM do: read from a scenario file and from
// "-Dtestjvm.<setting>=<value>" options (testruntime/README.md has the format).
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testjvm {

enum class StepKind {
    Sleep, Thread, AwaitStartups, Print, EchoInput, WaitEvent, SetEvent, Env, Cwd, Return, ReturnTrue, ReturnFalse, Throw,
    Exit, Crash, FatalError
};

struct Step {
    StepKind kind = StepKind::Return;
    long long number = 0;   // milliseconds, count or exit code (crash: the status)
    long long timeout = 0;  // await-startups, wait-event: milliseconds at most
    std::u16string text;    // throw: the exception's toString
    std::string line;       // print: the line (UTF-8); wait-event, set-event: the event's name; env: the variable's
};

// The steps a simulated Java method runs, in order; the last one decides how it ends.
using Behaviour = std::vector<Step>;

// The simulated methods whose behaviour a scenario sets, by method name.
// "stop" is the application's stop method that "stop-method" declares.
constexpr const char* kBehaviourNames[] = {"main", "initAwtSplashConfig", "initFromLauncher", "firstRun",
                                           "startupPerformed", "stop"};

struct Scenario {
    std::wstring file;              // empty: no scenario file
    std::wstring transcript;        // as given, "{pid}" not yet replaced
    std::wstring transcriptBase;    // folder a relative transcript path starts from
    int createResult = 0;           // JNI_CreateJavaVM's result
    int exitAtCreate = -1;          // >= 0: JNI_CreateJavaVM ends the process with this code
    bool recordMemory = false;      // JNI_CreateJavaVM records the process's peak memory
    std::string shutdownHook;       // not empty: the line a shutdown hook prints (UTF-8)
    std::set<std::string> missing;  // class names and "class.method" names
    // An application's static method (a service's stop method): its class,
    // name and signature; empty class: none.
    std::string stopClass, stopName, stopSignature;
    std::map<std::string, Behaviour> behaviours;

    const Behaviour& behaviour(const std::string& method) const;
    bool isMissing(const std::string& className) const { return missing.count(className) != 0; }
    bool isMissing(const std::string& className, const std::string& method) const {
        return missing.count(className + "." + method) != 0;
    }
};

// One "name = value" setting; base is the folder relative paths start from.
// False with a message for an unknown name or a malformed value.
bool applySetting(Scenario& scenario, const std::string& name, const std::string& value,
                  const std::wstring& base, std::string& error);
// The settings of a scenario file's text, line by line.
bool applyScenarioText(Scenario& scenario, const std::string& text, const std::wstring& base,
                       std::string& error);
bool parseBehaviour(const std::string& text, Behaviour& behaviour, std::string& error);

}  // namespace testjvm
