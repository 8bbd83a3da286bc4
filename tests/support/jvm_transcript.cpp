#include "support/jvm_transcript.h"

#include <fstream>
#include <sstream>

#include "testruntime/jvm/text.h"

namespace {

// One UTF-8 sequence at s[i] to UTF-16; false when malformed.
bool decodeUtf8(const std::string& s, size_t& i, std::u16string& out) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) {
        unsigned char n = static_cast<unsigned char>(s[i + k]);
        if ((n & 0xC0) != 0x80) return false;
        c = (c << 6) | (n & 0x3F);
    }
    if (c >= 0x10000) {
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
        out += char16_t(c);
    }
    i += len;
    return true;
}

class Parser {
public:
    explicit Parser(const std::string& line) : s_(line) {}

    bool parseLine(TranscriptEvent& event, std::string& error) {
        TranscriptValue thread, name;
        if (!value(thread) || !value(name) || thread.kind != TranscriptValue::Kind::Word ||
            name.kind != TranscriptValue::Kind::Word) {
            error = "no thread and event";
            return false;
        }
        event.thread = thread.word;
        event.name = name.word;
        while (skipBlanks()) {
            TranscriptValue v;
            if (!value(v) || v.is("]")) {
                error = "bad field at column " + std::to_string(i_);
                return false;
            }
            event.fields.push_back(v);
        }
        return true;
    }

private:
    bool skipBlanks() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
        return i_ < s_.size();
    }

    bool value(TranscriptValue& v) {
        if (!skipBlanks()) return false;
        if (s_[i_] == '"') return quoted(v);
        size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ' ') ++i_;
        v.kind = TranscriptValue::Kind::Word;
        v.word = s_.substr(start, i_ - start);
        if (v.word != "[") return true;
        v.kind = TranscriptValue::Kind::List;
        v.word.clear();
        for (;;) {
            TranscriptValue item;
            if (!value(item)) return false;
            if (item.is("]")) return true;
            v.items.push_back(item);
        }
    }

    bool quoted(TranscriptValue& v) {
        v.kind = TranscriptValue::Kind::String;
        ++i_;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c != '\\') {
                if (!decodeUtf8(s_, i_, v.text)) return false;
                continue;
            }
            if (i_ + 1 >= s_.size()) return false;
            char e = s_[i_ + 1];
            i_ += 2;
            switch (e) {
            case '"': v.text += u'"'; break;
            case '\\': v.text += u'\\'; break;
            case 'n': v.text += u'\n'; break;
            case 'r': v.text += u'\r'; break;
            case 't': v.text += u'\t'; break;
            case 'u': {
                if (i_ + 4 > s_.size()) return false;
                unsigned unit = 0;
                for (int k = 0; k < 4; ++k) {
                    char h = s_[i_ + k];
                    int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                    if (digit < 0) return false;
                    unit = unit * 16 + unsigned(digit);
                }
                v.text += char16_t(unit);
                i_ += 4;
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

std::string TranscriptValue::utf8() const { return testjvm::toUtf8(text); }

Transcript Transcript::read(const std::wstring& path) {
    std::string narrowPath(path.begin(), path.end());
    std::ifstream file(
#ifdef _WIN32
        path.c_str(),
#else
        narrowPath.c_str(),
#endif
        std::ios::binary);
    std::stringstream text;
    if (file) text << file.rdbuf();
    return parse(text.str());
}

Transcript Transcript::parse(const std::string& text) {
    Transcript t;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        TranscriptEvent event;
        event.line = line;
        std::string error;
        if (!Parser(line).parseLine(event, error)) {
            if (t.ok_) t.error_ = "line " + std::to_string(number) + ": " + error + ": " + line;
            t.ok_ = false;
            continue;
        }
        t.events_.push_back(event);
    }
    return t;
}

std::vector<std::wstring> Transcript::options() const {
    std::vector<std::wstring> out;
    for (const TranscriptEvent& e : events_)
        if (e.name == "option" && !e.fields.empty()) out.push_back(e.fields[0].wide());
    return out;
}

std::vector<TranscriptEvent> Transcript::named(const std::string& name) const {
    std::vector<TranscriptEvent> out;
    for (const TranscriptEvent& e : events_)
        if (e.name == name) out.push_back(e);
    return out;
}

std::vector<TranscriptEvent> Transcript::calls(const std::string& method) const {
    std::vector<TranscriptEvent> out;
    for (const TranscriptEvent& e : events_)
        if (e.name == "call" && e.callMethod() == method) out.push_back(e);
    return out;
}

int Transcript::indexOf(const std::string& name, size_t from, const std::string& thread) const {
    for (size_t i = from; i < events_.size(); ++i)
        if (events_[i].name == name && (thread.empty() || events_[i].thread == thread)) return int(i);
    return -1;
}

std::vector<std::wstring> Transcript::strings(const TranscriptValue& list) {
    std::vector<std::wstring> out;
    for (const TranscriptValue& item : list.items) out.push_back(item.wide());
    return out;
}
