// [service]: the keys of a Windows service's name, stop and recovery that have a
// form of their own (the key table, key_table.cpp, names them all).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "format/product.h"
#include "plmpack/io.h"
#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

namespace {

// The service manager's limit for names and display names.
constexpr size_t kServiceNameChars = 256;
constexpr int64_t kMaxRestartSeconds = 86400 * 365;

// Characters as the service manager counts them: UTF-16 units.
size_t managerChars(const std::string& utf8) {
    std::u16string wide;
    return utf8ToUtf16(utf8, wide) ? wide.size() : utf8.size();
}

bool serviceName(const toml::node& v, const std::string& what, std::string& out, std::string& error) {
    if (!stringOf(v, what, out, error)) return false;
    if (!checkServiceName(out, error)) {
        error = where(v) + what + " = \"" + out + "\" " + error;
        return false;
    }
    return true;
}

bool integerIn(const toml::node& v, const std::string& what, int64_t low, int64_t high, int64_t& out,
               std::string& error) {
    auto i = v.as_integer();
    if (!i || i->get() < low || i->get() > high) {
        error = where(v) + what + " must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    out = i->get();
    return true;
}

// "com.acme.Main.stop": a class name, a dot, a method name.
bool checkStopMethod(const toml::node& v, const std::string& text, std::string& error) {
    const size_t dot = text.rfind('.');
    std::string classError, methodError;
    if (dot != std::string::npos && dot > 0 && dot + 1 < text.size() &&
        detail::checkMainClass(text.substr(0, dot), classError) &&
        detail::checkMainClass(text.substr(dot + 1), methodError) &&
        text.find('.', dot + 1) == std::string::npos) {
        return true;
    }
    error = where(v) + quoted("service", "stop_method") + " = \"" + text +
            "\" must name a static method with its class, such as \"com.acme.Main.stop\"";
    return false;
}

}  // namespace

bool readRestart(const toml::node& v, Reading& r, std::string&, std::string& error) {
    Collector& entries = r.entries;
    const std::string what = quoted("service", "restart_on_failure");
    const toml::table* table = v.as_table();
    if (!table) {
        error = where(v) + what + " must be a table such as { delay = 10, count = 3, reset = 86400 }";
        return false;
    }
    struct Field {
        const char* name;
        int id;
        int64_t low, high;
    } fields[] = {{"delay", ConfigKey::service_restart_delay, 0, kMaxRestartSeconds},
                  {"count", ConfigKey::service_restart_count, 1, kMaxServiceRestarts},
                  {"reset", ConfigKey::service_restart_reset, 0, kMaxRestartSeconds}};
    for (auto&& [k, item] : *table) {
        const std::string key(k.str());
        const Field* field = nullptr;
        for (const Field& f : fields)
            if (key == f.name) field = &f;
        if (!field) {
            error = where(item) + "unknown key '" + key + "' in " + what + " (expected delay, count, reset)" +
                    detail::didYouMean(key, {"delay", "count", "reset"});
            return false;
        }
        int64_t number = 0;
        if (!integerIn(item, "'" + key + "' of " + what, field->low, field->high, number, error) ||
            !entries.add(field->id, "'" + key + "' of " + what, std::to_string(number), &item, error))
            return false;
    }
    if (!entries.value(ConfigKey::service_restart_count)) {
        error = where(v) + what + " needs 'count', the number of restarts";
        return false;
    }
    return true;
}

bool checkServiceName(const std::string& name, std::string& error) {
    const size_t chars = managerChars(name);
    if (chars == 0 || chars > kServiceNameChars || name.find_first_of("/\\") != std::string::npos) {
        error = "must be 1 to 256 characters without '/' or '\\'";
        return false;
    }
    return true;
}

bool knownServiceName(const KeyRow&, const std::string& value, std::string& error) {
    if (checkServiceName(value, error)) return true;
    error = "the service name \"" + value + "\" " + error;
    return false;
}

bool readServiceName(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    return serviceName(v, r.what, text, error);
}

bool readDisplayName(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    if (!stringOf(v, r.what, text, error)) return false;
    if (managerChars(text) <= kServiceNameChars) return true;
    error = where(v) + r.what + " is longer than 256 characters";
    return false;
}

bool readStopMethod(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    return stringOf(v, r.what, text, error) && checkStopMethod(v, text, error);
}

bool readStopTimeout(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    int64_t seconds = 0;
    if (!integerIn(v, r.what + " (seconds)", r.row.min, r.row.max, seconds, error)) return false;
    text = std::to_string(seconds);
    return true;
}

bool readDependencies(const toml::node& v, Reading& r, std::string& text, std::string& error) {
    std::vector<std::string> names;
    if (!stringArray(v, r.what, names, error)) return false;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string name;
        if (!serviceName(*v.as_array()->get(i), "each item of " + r.what, name, error)) return false;
        text += (i ? std::string(1, kDependencySeparator) : "") + name;
    }
    r.store = !text.empty();
    return true;
}

std::string dumpDependencies(const KeyRow&, const std::string& value) {
    std::vector<std::string> shown;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t slash = value.find(kDependencySeparator, start);
        const std::string name = value.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (name.empty() || !isUtf8(name)) return "";
        shown.push_back(tomlString(name));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return tomlArray(shown);
}

// restart_on_failure = { ... } when its keys read back exactly; empty otherwise.
std::string restartTable(const LauncherConfig& c, std::map<int, int>& count, std::map<int, bool>& shown) {
    const std::pair<const char*, int> fields[] = {{"delay", ConfigKey::service_restart_delay},
                                                  {"count", ConfigKey::service_restart_count},
                                                  {"reset", ConfigKey::service_restart_reset}};
    std::string inner;
    for (const auto& [name, id] : fields) {
        const std::string* value = c.get(id);
        if (!value) continue;
        int64_t number;
        if (count[id] != 1 || !parseCanonicalInteger(*value, number) || number < 0) return "";
        inner += std::string(inner.empty() ? "" : ", ") + name + " = " + *value;
    }
    if (inner.empty() || !c.get(ConfigKey::service_restart_count)) return "";
    // Written only when the table reads it back to the same entries.
    toml::parse_result parsed = toml::parse("value = { " + inner + " }");
    const KeyRow* row = rowByName("service", "restart_on_failure");
    if (!parsed || !row) return "";
    Collector entries("configuration key");
    StructuredExtras extras;
    const std::string noFolder;
    Reading r{*row, quoted("service", "restart_on_failure"), "", entries, extras, noFolder};
    std::string none, error;
    if (!readRestart(*parsed.table().get("value"), r, none, error)) return "";
    for (const auto& field : fields) {
        const std::string* back = entries.value(field.second);
        if ((back == nullptr) != (c.get(field.second) == nullptr) || (back && *back != *c.get(field.second)))
            return "";
    }
    for (const auto& field : fields)
        if (c.get(field.second)) shown[field.second] = true;
    return "restart_on_failure = { " + inner + " }\n";
}

// A [service] table belongs to kind = "service", and a service never
// restarts itself: the service manager's recovery actions do.
bool checkService(const Collector& entries, const StructuredExtras& extras, std::string& error) {
    const std::string* service = entries.value(ConfigKey::service);
    const bool isService = service && *service == "1";
    if (extras.service && !isService) {
        error = "line " + std::to_string(extras.serviceLine) +
                ": a [service] table needs kind = \"service\" in [application]";
        return false;
    }
    if (!isService) return true;
    for (const char* name : {"restart_exit_codes", "restart_on_crash"}) {
        const KeyInfo* key = keyByName(name);
        if (key && entries.value(key->id)) {
            error = entries.lineOf(key->id) + "'" + name + "' cannot be used with kind = \"service\": a service "
                    "is restarted by the service manager, through [service] restart_on_failure";
            return false;
        }
    }
    return true;
}

}  // namespace plmpack::toml_detail
