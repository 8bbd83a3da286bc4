// [service]: a Windows service's name, start, account, stop and recovery.
#include <string>
#include <vector>

#include "format/product.h"
#include "plmpack/io.h"
#include "toml/toml_reading.h"

namespace plmpack::toml_detail {

const std::vector<std::string> serviceKeys = {"name",         "display_name", "description",  "start",
                                              "account",      "stop_method",  "stop_timeout", "dependencies",
                                              "restart_on_failure", "require_protected_folder"};

namespace {

// The service manager's limit for names and display names.
constexpr size_t kServiceNameChars = 256;
constexpr int64_t kMaxStopTimeoutSeconds = 3600;
constexpr int64_t kMaxRestartSeconds = 86400 * 365;

const char* const startWords[] = {"auto", "delayed", "manual", "disabled"};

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

bool readRestart(const toml::node& v, Collector& entries, std::string& error) {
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

}  // namespace

bool checkServiceName(const std::string& name, std::string& error) {
    const size_t chars = managerChars(name);
    if (chars == 0 || chars > kServiceNameChars || name.find_first_of("/\\") != std::string::npos) {
        error = "must be 1 to 256 characters without '/' or '\\'";
        return false;
    }
    return true;
}

bool readServiceTable(const toml::node& node, Collector& entries, StructuredExtras& extras, std::string& error) {
    const toml::table* table = node.as_table();
    if (!table) {
        error = where(node) + "'service' must be a table";
        return false;
    }
    extras.service = true;
    extras.serviceLine = node.source().begin.line;
    for (auto&& [k, v] : *table) {
        const std::string key(k.str());
        const std::string what = quoted("service", key);
        const std::string label = "'" + key + "' in [service]";
        std::string text;
        int id = 0;
        if (key == "name") {
            if (!serviceName(v, what, text, error)) return false;
            id = ConfigKey::service_name;
        } else if (key == "display_name" || key == "description" || key == "account") {
            if (!stringOf(v, what, text, error)) return false;
            if (key == "display_name" && managerChars(text) > kServiceNameChars) {
                error = where(v) + what + " is longer than 256 characters";
                return false;
            }
            id = key == "display_name" ? ConfigKey::service_display_name
                 : key == "description" ? ConfigKey::service_description
                                        : ConfigKey::service_account;
        } else if (key == "start") {
            if (!stringOf(v, what, text, error)) return false;
            int start = -1;
            std::vector<std::string> words;
            for (int i = 0; i < 4; ++i) {
                words.push_back(startWords[i]);
                if (text == startWords[i]) start = i;
            }
            if (start < 0) {
                error = where(v) + what + " must be \"auto\", \"delayed\", \"manual\" or \"disabled\", not \"" +
                        text + "\"" + detail::didYouMean(text, words);
                return false;
            }
            text = std::to_string(start);
            id = ConfigKey::service_start;
        } else if (key == "stop_method") {
            if (!stringOf(v, what, text, error) || !checkStopMethod(v, text, error)) return false;
            id = ConfigKey::service_stop_method;
        } else if (key == "stop_timeout") {
            int64_t seconds = 0;
            if (!integerIn(v, what + " (seconds)", 1, kMaxStopTimeoutSeconds, seconds, error)) return false;
            text = std::to_string(seconds);
            id = ConfigKey::service_stop_timeout;
        } else if (key == "dependencies") {
            std::vector<std::string> names;
            if (!stringArray(v, what, names, error)) return false;
            for (size_t i = 0; i < names.size(); ++i) {
                std::string name;
                if (!serviceName(*v.as_array()->get(i), "each item of " + what, name, error)) return false;
                text += (i ? "/" : "") + name;
            }
            if (text.empty()) continue;
            id = ConfigKey::service_dependencies;
        } else if (key == "require_protected_folder") {
            auto b = v.as_boolean();
            if (!b) {
                error = where(v) + what + " must be true or false";
                return false;
            }
            text = b->get() ? "1" : "0";
            id = ConfigKey::service_require_protected_folder;
        } else if (key == "restart_on_failure") {
            if (!readRestart(v, entries, error)) return false;
            continue;
        } else {
            error = where(v) + "unknown key '" + key + "' in [service]" + detail::didYouMean(key, serviceKeys);
            return false;
        }
        if (!entries.add(id, label, std::move(text), &v, error)) return false;
    }
    return true;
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
