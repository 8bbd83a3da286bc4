#include "block/structured_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace plmpack::detail {

const char* const kDefaultSearch = "B.\\jre;EJAVA_HOME;V;Y;";

namespace {

size_t takeQuoted(const std::string& text, size_t quote, size_t start, char quoteChar,
                  std::vector<std::string>& out) {
    const size_t close = text.find(quoteChar, quote + 1);
    const size_t end = close == std::string::npos ? text.size() : close;
    out.push_back(text.substr(start, quote - start) + text.substr(quote + 1, end - quote - 1));
    if (close == std::string::npos) return text.size();
    size_t next = close + 1;
    if (next < text.size() && text[next] == ' ') ++next;
    return next;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<long> versionNumbers(const std::string& text) {
    std::vector<long> numbers;
    long current = -1;
    for (char c : text) {
        if (isDigit(c)) {
            current = (current < 0 ? 0 : current) * 10 + (c - '0');
            if (current > 1000000000L) current = 1000000000L;
        } else if (current >= 0) {
            numbers.push_back(current);
            current = -1;
        }
    }
    if (current >= 0) numbers.push_back(current);
    return numbers;
}

size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> splitOptionLine(const std::string& text) {
    std::vector<std::string> out;
    const size_t npos = std::string::npos;
    size_t p = 0;
    while (p < text.size()) {
        if (text[p] == ' ') {
            ++p;
            continue;
        }
        const size_t dq = text.find('"', p);
        const size_t sq = text.find('\'', p);
        const size_t blank = text.find(' ', p);
        if (blank != npos && (dq == npos || blank < dq) && (sq == npos || blank < sq)) {
            out.push_back(text.substr(p, blank - p));
            p = blank + 1;
        } else if (dq != npos && (sq == npos || dq < sq)) {
            p = takeQuoted(text, dq, p, '"', out);
        } else if (sq != npos) {
            p = takeQuoted(text, sq, p, '\'', out);
        } else {
            out.push_back(text.substr(p));
            break;
        }
    }
    return out;
}

bool joinOptionLine(const std::vector<std::string>& items, std::string& out, std::string& error) {
    std::string line;
    for (const std::string& item : items) {
        const bool dq = item.find('"') != std::string::npos;
        const bool sq = item.find('\'') != std::string::npos;
        if (dq && sq) {
            error = "'" + item + "' holds both kinds of quote (\" and '); the launcher cannot "
                    "receive it as one item: drop one of them";
            return false;
        }
        if (!line.empty()) line += ' ';
        if (dq) {
            line += "'" + item + "'";
        } else if (sq || item.empty() || item.find(' ') != std::string::npos || holdsVariable(item)) {
            line += "\"" + item + "\"";
        } else {
            line += item;
        }
    }
    out = std::move(line);
    return true;
}

bool holdsVariable(const std::string& item) {
    const size_t dollar = item.find("${");
    if (dollar != std::string::npos && item.find('}', dollar + 2) != std::string::npos) return true;
    const size_t percent = item.find('%');
    return percent != std::string::npos && item.find('%', percent + 2) != std::string::npos;
}

std::vector<std::string> joinedOptionWarnings(const std::vector<std::string>& items) {
    std::vector<std::string> warnings;
    for (const std::string& item : items) {
        for (const char* start : {" -D", " -X"}) {
            const size_t at = item.find(start);
            if (at == std::string::npos) continue;
            warnings.push_back("'" + item + "' stays one JVM option, blank and '" + item.substr(at + 1, 2) +
                               "' included: if these are two options, give each its own item ('" +
                               item.substr(0, at) + "', '" + item.substr(at + 1) + "')");
            break;
        }
    }
    return warnings;
}

bool checkVmOptions(const std::vector<std::string>& options, std::string& error) {
    for (const std::string& option : options) {
        if (!option.empty() && (option[0] == '-' || option[0] == '$')) continue;
        error = "'" + option + "' is not a JVM option (those start with '-'): an option that holds "
                "a blank is one item of [application] vm_options = [...], or is quoted in [config]";
        return false;
    }
    return true;
}

std::string encodeClassPath(const std::vector<ClassPathEntry>& entries) {
    std::string text;
    for (const ClassPathEntry& e : entries) {
        if (!text.empty()) text += ';';
        text += e.type;
        text += e.required ? '1' : '0';
        text += e.value;
    }
    return text;
}

bool classPathPattern(const std::string& path, bool& isPattern, std::string& folder, std::string& error) {
    isPattern = path.find_first_of("*?") != std::string::npos;
    if (!isPattern) return true;
    const size_t slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if ((name == "*" || name == "*.jar") && dir.find_first_of("*?") == std::string::npos) {
        folder = dir.empty() ? "." : dir;
        return true;
    }
    const std::string scan = dir.empty() || dir.find_first_of("*?") != std::string::npos ? "lib" : dir;
    error = "'" + path + "' is a pattern the launcher cannot expand: only \"" + scan + "/*\" or \"" + scan +
            "/*.jar\" (every jar, then every zip of one folder, the same as { scan = \"" + scan +
            "\" }) is; " + (path.find("**") != std::string::npos ? "sub-folders are not scanned, give each folder its own item, "
                                                                   : "") +
            "name other files one by one";
    return false;
}

bool decodeClassPath(const std::string& text, std::vector<ClassPathEntry>& out, std::string& error) {
    std::vector<ClassPathEntry> entries;
    for (const std::string& piece : splitList(text)) {
        const char type = piece[0];
        if (type != 'A' && type != 'D' && type != 'E' && type != 'S') {
            error = "class path entry '" + piece +
                    "' does not start with a type letter (A file or folder, E environment "
                    "variable, S all jars of a folder) and a required flag (1 or 0), e.g. 'A1" +
                    piece + "'; or use [application] class_path = [\"" + piece + "\"]";
            return false;
        }
        if (piece.size() < 3 || (piece[1] != '0' && piece[1] != '1')) {
            error = "class path entry '" + piece + "' needs a required flag (1 or 0) and a value "
                    "after its type letter, e.g. '" + std::string(1, type) + "1app.jar'";
            return false;
        }
        entries.push_back({type, piece[1] == '1', piece.substr(2)});
    }
    out = std::move(entries);
    return true;
}

std::string encodeSearch(const std::vector<SearchEntry>& entries) {
    std::string text;
    for (const SearchEntry& e : entries) text += std::string(1, e.type) + e.value + ";";
    return text;
}

bool decodeSearch(const std::string& text, std::vector<SearchEntry>& out, std::string& error) {
    static const std::string letters = "ABERSVY";
    std::vector<SearchEntry> entries;
    for (const std::string& piece : splitList(text)) {
        const char type = piece[0];
        if (letters.find(type) == std::string::npos) {
            error = "search entry '" + piece + "' does not start with a type letter (B bundled "
                    "folder, A or R folder, E environment variable, S java.exe on PATH, V installed "
                    "runtimes of current vendors, Y registry)";
            if (type == '.' || type == '\\' || (piece.size() > 1 && piece[1] == ':'))
                error += ": a folder beside the executable is 'B" + piece + "', or use [java] search = [{ bundled = '" + piece + "' }]";
            return false;
        }
        const std::string value = piece.substr(1);
        if (value.empty() && type != 'S' && type != 'V' && type != 'Y') {
            error = "search entry '" + piece + "' needs a " +
                    (type == 'E' ? "variable name" : "folder") + " after its letter";
            return false;
        }
        entries.push_back({type, value});
    }
    out = std::move(entries);
    return true;
}

std::string bundledFolder(const std::string& path) {
    const bool absolute = path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'));
    if (absolute || path.rfind(".\\", 0) == 0 || path.rfind("..\\", 0) == 0 || path == "." || path == "..")
        return path;
    return ".\\" + path;
}

bool checkJavaVersion(const std::string& text, std::string& error) {
    bool digit = false;
    bool ok = !text.empty() && isDigit(text[0]);
    for (char c : text) {
        if (isDigit(c)) {
            digit = true;
        } else if (c == '.' || c == '_' || c == '-' || c == '+') {
            ok = ok && digit;
            digit = false;
        } else {
            ok = false;
        }
    }
    if (ok && digit) {
        const std::vector<long> numbers = versionNumbers(text);
        if (numbers.size() < 2 || numbers[0] != 1 || numbers[1] < 9) return true;
        error = "'" + text + "' is not a Java version: Java 9 and later are not called 1.x (did you mean \"" +
                text.substr(2) + "\"?)";
        return false;
    }
    error = "'" + text + "' is not a Java version: write numbers separated by dots, such as \"11\", "
            "\"17.0.2\" or \"1.8\" (Java 8 and older report themselves as 1.x)";
    return false;
}

std::string asReportedJavaVersion(const std::string& text) {
    const bool oldMajor = !text.empty() && text[0] >= '2' && text[0] <= '8' && (text.size() == 1 || text[1] == '.');
    return oldMajor ? "1." + text : text;
}

bool versionRangeUsable(const std::string& min, const std::string& max) {
    const std::vector<long> a = versionNumbers(min), b = versionNumbers(max);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    return true;
}

std::string describeVersionRange(const std::string& min, const std::string& max) {
    if (!min.empty() && !max.empty())
        return min == max ? "Java " + min : "Java " + min + " to " + max;
    if (!min.empty()) return "Java " + min + " or later";
    if (!max.empty()) return "Java up to " + max;
    return "Java";
}

bool checkMainClass(const std::string& name, std::string& error) {
    std::string hint;
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".class") == 0)
        hint = name.substr(0, name.size() - 6);
    else if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        hint = name;
    std::replace(hint.begin(), hint.end(), '/', '.');
    std::replace(hint.begin(), hint.end(), '\\', '.');
    bool ok = !name.empty() && hint.empty();
    bool partStart = true;
    for (unsigned char c : name) {
        const bool letter = std::isalpha(c) || c == '_' || c == '$' || c >= 0x80;
        if (c == '.') {
            ok = ok && !partStart;
            partStart = true;
        } else if (letter || (std::isdigit(c) && !partStart)) {
            partStart = false;
        } else {
            ok = false;
        }
    }
    if (ok && !partStart) return true;
    error = "main class '" + name + "' is not a Java class name: write the class's full name "
            "with dots, such as \"com.acme.Main\"";
    if (!hint.empty()) error += " (here \"" + hint + "\")";
    return false;
}

bool checkDownloadUrl(const std::string& url, std::string& error) {
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t host = 0;
    if (lower.rfind("https://", 0) == 0) host = 8;
    if (lower.rfind("http://", 0) == 0) host = 7;
    bool ok = host != 0 && url.size() > host && url[host] != '/';
    if (!ok) {
        error = "download address '" + url + "' must be an http:// or https:// address without "
                "blanks, such as \"https://adoptium.net/\"";
        return false;
    }
    // The launcher's own rule: printable ASCII without blanks and double
    // quotes. A host outside ASCII is written in punycode, the rest of the
    // address percent-encoded, so that no one reads it as another host.
    for (unsigned char c : url) {
        if (c >= 0x80) {
            error = "download address '" + url + "' must be ASCII: write a host with other letters in "
                    "punycode (such as \"https://xn--bcher-kva.example/\") and "
                    "percent-encode the rest";
            return false;
        }
        if (c <= 0x20 || c == 0x7F || c == '"') {
            error = "download address '" + url + "' must not hold blanks, control characters or '\"'";
            return false;
        }
    }
    return true;
}

std::string nearestName(const std::string& name, const std::vector<std::string>& known) {
    std::string best;
    size_t bestDistance = std::max<size_t>(2, name.size() / 3) + 1;
    for (const std::string& k : known) {
        const size_t d = editDistance(name, k);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

std::string didYouMean(const std::string& name, const std::vector<std::string>& known) {
    const std::string best = nearestName(name, known);
    return best.empty() ? std::string() : " (did you mean '" + best + "'?)";
}

bool checkPathText(const std::string& what, const std::string& value, std::string& error) {
    static const struct {
        char c;
        const char* name;
        const char* escape;
    } controls[] = {{'\t', "a tab", "\\t"}, {'\n', "a line feed", "\\n"}, {'\b', "a backspace", "\\b"},
                    {'\f', "a form feed", "\\f"}, {'\r', "a carriage return", "\\r"}};
    for (const auto& c : controls) {
        if (value.find(c.c) == std::string::npos) continue;
        error = what + " holds " + c.name + " (" + c.escape +
                "): a Windows path in a basic string \"...\" treats each backslash as an escape; "
                "write it as a literal string 'C:\\dir' or double the backslashes \"C:\\\\dir\"";
        return false;
    }
    return true;
}

bool checkEnvironmentEntry(const std::string& name, const std::string& value, std::string& error) {
    if (name.empty() || name.find_first_of(std::string("=\n\r\0", 4)) != std::string::npos) {
        error = "environment variable name '" + name + "' must not be empty nor hold '=', a line break or NUL";
        return false;
    }
    if (value.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
        error = "the value of environment variable " + name + " must not hold a line break or NUL";
        return false;
    }
    return true;
}

std::string encodeEnvironment(const std::vector<std::pair<std::string, std::string>>& variables) {
    std::string text;
    for (const auto& [name, value] : variables) text += (text.empty() ? "" : "\n") + name + "=" + value;
    return text;
}

bool decodeEnvironment(const std::string& text, std::vector<std::pair<std::string, std::string>>& variables,
                       std::string& error) {
    variables.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            error = "environment entry '" + line + "' must be NAME=value";
            return false;
        }
        variables.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        if (!checkEnvironmentEntry(variables.back().first, variables.back().second, error)) return false;
        start = end + 1;
    }
    return true;
}

std::string encodeExitCodes(const std::vector<uint32_t>& codes) {
    std::string text;
    for (uint32_t code : codes) text += (text.empty() ? "" : ",") + std::to_string(code);
    return text;
}

bool decodeExitCodes(const std::string& text, std::vector<uint32_t>& codes, std::string& error) {
    codes.clear();
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        uint64_t value = 0;
        bool ok = !piece.empty() && piece.size() <= 10;  // ten digits cannot overflow
        for (char c : piece) {
            if (c < '0' || c > '9') ok = false;
            value = value * 10 + uint64_t(c - '0');
        }
        if (!ok || value > 0xFFFFFFFFu) {
            error = "exit code '" + piece + "' must be a number from 0 to 4294967295";
            return false;
        }
        codes.push_back(uint32_t(value));
        start = end + 1;
    }
    return true;
}

bool switchOn(const std::string* value) { return value && std::strtol(value->c_str(), nullptr, 10) != 0; }

bool checkIntegerText(const std::string& what, const std::string& text, int64_t min, int64_t max,
                      std::string& error) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && value >= min && value <= max)
        return true;
    error = what + " must be a number from " + std::to_string(min) + " to " + std::to_string(max) + ", not '" +
            text + "'";
    return false;
}

bool checkAppUserModelId(const std::string& id, std::string& error) {
    bool ok = !id.empty() && id.size() <= 128;
    for (unsigned char c : id) ok = ok && c > 0x20 && c != 0x7F;
    if (ok) return true;
    error = "app_user_model_id '" + id + "' must be 1 to 128 characters without blanks, such as \"Acme.Editor\"";
    return false;
}

}  // namespace plmpack::detail
