// The names and signatures the launcher calls (src/format/java_interface.h)
// against the compiled runtime in twlruntime.jar and the JDK's own classes,
// as javap reads them from the class files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "format/java_interface.h"

namespace {

struct Member {
    std::set<std::string> modifiers;
    std::string descriptor;
};

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string dotted(std::string name) {
    for (char& c : name)
        if (c == '/') c = '.';
    return name;
}

bool isRuntimeClass(const std::string& jniName) { return jniName.rfind("java/", 0) != 0; }

// "name(descriptor)" -> modifiers, from "javap -s -p" output: a declaration
// line followed by its "descriptor:" line.
std::multimap<std::string, Member> readMembers(const std::string& jniName) {
    std::string classPath = isRuntimeClass(jniName) ? std::string(" -cp '") + RUNTIME_JAR + "'" : "";
    std::istringstream lines(run(std::string(JAVAP) + " -s -p" + classPath + " " + dotted(jniName) + " 2>&1"));
    std::multimap<std::string, Member> out;
    std::string line, declaration;
    while (std::getline(lines, line)) {
        const std::string key = "descriptor: ";
        size_t at = line.find(key);
        if (at == std::string::npos) {
            declaration = line;
            continue;
        }
        size_t paren = declaration.find('(');
        if (paren == std::string::npos) continue;  // a field
        std::istringstream words(declaration.substr(0, paren));
        Member m;
        std::string word, name;
        while (words >> word) {
            if (!name.empty()) m.modifiers.insert(name);
            name = word;
        }
        m.descriptor = line.substr(at + key.size());
        out.emplace(name, m);
    }
    return out;
}

// Each class is read once: every javap run starts a JVM.
const std::multimap<std::string, Member>& members(const std::string& jniName) {
    static std::map<std::string, std::multimap<std::string, Member>> cache;
    auto it = cache.find(jniName);
    if (it == cache.end()) it = cache.emplace(jniName, readMembers(jniName)).first;
    return it->second;
}

const char* kindName(JavaInterface::MethodKind kind) {
    switch (kind) {
    case JavaInterface::MethodKind::Static: return "static";
    case JavaInterface::MethodKind::Instance: return "instance";
    case JavaInterface::MethodKind::Native: return "native";
    }
    return "?";
}

TEST(JavaInterface, EveryMethodTheLauncherCallsExistsWithItsSignature) {
    for (const JavaInterface::JavaMethod& method : JavaInterface::allMethods) {
        SCOPED_TRACE(std::string(method.className) + "." + method.name + method.signature + " (" +
                     kindName(method.kind) + ")");
        const auto& found = members(method.className);
        ASSERT_FALSE(found.empty()) << "javap found no class " << method.className;
        const Member* match = nullptr;
        auto range = found.equal_range(method.name);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.descriptor == method.signature) match = &it->second;
        ASSERT_NE(match, nullptr) << "no method with this name and signature";
        bool isStatic = match->modifiers.count("static") != 0;
        bool isNative = match->modifiers.count("native") != 0;
        EXPECT_EQ(isStatic, method.kind != JavaInterface::MethodKind::Instance);
        EXPECT_EQ(isNative, method.kind == JavaInterface::MethodKind::Native);
        // Called from outside the class unless it is a native backed by the helper library.
        if (method.kind != JavaInterface::MethodKind::Native) EXPECT_EQ(match->modifiers.count("public"), 1u);
    }
}

TEST(JavaInterface, TheHelperNativesAreExactlyTheNativesOfCommon) {
    std::set<std::string> declared, listed;
    for (const auto& entry : members(JavaInterface::commonClass))
        if (entry.second.modifiers.count("native")) declared.insert(entry.first + entry.second.descriptor);
    for (const JavaInterface::JavaMethod& method : JavaInterface::helperNatives)
        listed.insert(std::string(method.name) + method.signature);
    EXPECT_EQ(declared, listed);
}

TEST(JavaInterface, RuntimeClassesAreJava8Bytecode) {
    std::set<std::string> classes;
    for (const JavaInterface::JavaMethod& method : JavaInterface::allMethods)
        if (isRuntimeClass(method.className)) classes.insert(method.className);
    classes.insert("com/pluma/StartupListener");
    std::string names;
    for (const std::string& cls : classes) names += " " + dotted(cls);
    // One javap for all: its report of each class starts with "Classfile".
    std::string out = run(std::string(JAVAP) + " -v -cp '" + RUNTIME_JAR + "'" + names + " 2>&1");
    std::map<std::string, std::string> versions;
    size_t at = 0;
    while ((at = out.find("Classfile ", at)) != std::string::npos) {
        size_t end = out.find("Classfile ", at + 1);
        std::string report = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const std::string& cls : classes)
            if (report.find("/" + cls + ".class") != std::string::npos) {
                size_t v = report.find("major version: ");
                versions[cls] = v == std::string::npos ? "none" : report.substr(v + 15, report.find('\n', v) - v - 15);
            }
        at += 1;
    }
    for (const std::string& cls : classes) EXPECT_EQ(versions[cls], "52") << cls;
}

TEST(JavaInterface, ThePublicStartupApiHasItsShape) {
    const auto& listener = members("com/pluma/StartupListener");
    ASSERT_EQ(listener.count("startupPerformed"), 1u);
    EXPECT_EQ(listener.find("startupPerformed")->second.descriptor, "(Ljava/lang/String;)V");
    const auto& controller = members(JavaInterface::controllerClass);
    ASSERT_EQ(controller.count("registerStartupListener"), 1u);
    const Member& m = controller.find("registerStartupListener")->second;
    EXPECT_EQ(m.descriptor, "(Lcom/pluma/StartupListener;)V");
    EXPECT_EQ(m.modifiers, (std::set<std::string>{"public", "static", "void"}));
}

}  // namespace
