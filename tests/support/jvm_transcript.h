// Reading the test JVM's transcript (format: testruntime/README.md): one
// event per line, "<thread> <event> <fields>", fields being bare words,
// quoted strings (exact UTF-16 after unescaping) and "[ ... ]" lists.
#pragma once
#include <string>
#include <vector>

struct TranscriptValue {
    enum class Kind { Word, String, List };
    Kind kind = Kind::Word;
    std::string word;                     // Word: "null", "true", "found", "42", ...
    std::u16string text;                  // String
    std::vector<TranscriptValue> items;   // List

    bool isNull() const { return kind == Kind::Word && word == "null"; }
    bool is(const std::string& w) const { return kind == Kind::Word && word == w; }
    bool is(const char16_t* s) const { return kind == Kind::String && text == s; }
    std::wstring wide() const { return std::wstring(text.begin(), text.end()); }
    std::string utf8() const;  // a String's text in UTF-8, a lone surrogate as U+FFFD
};

struct TranscriptEvent {
    std::string thread;  // "main", "attached-1", "java-1", ...
    std::string name;    // "FindClass", "call", "return", ...
    std::vector<TranscriptValue> fields;
    std::string line;    // as written

    // A call's parts: "call <function> <class> <method> <signature> [receiver] <arguments>".
    std::string callFunction() const { return fields.size() > 0 ? fields[0].word : ""; }
    std::string callClass() const { return fields.size() > 1 ? fields[1].utf8() : ""; }
    std::string callMethod() const { return fields.size() > 2 ? fields[2].utf8() : ""; }
};

class Transcript {
public:
    // An empty transcript when the file does not exist; malformed lines make ok() false.
    static Transcript read(const std::wstring& path);
    static Transcript parse(const std::string& text);

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::vector<TranscriptEvent>& events() const { return events_; }

    // The VM options in the order JNI_CreateJavaVM received them.
    std::vector<std::wstring> options() const;
    // Events with this name, in order.
    std::vector<TranscriptEvent> named(const std::string& name) const;
    // "call" events of a method (by method name), in order.
    std::vector<TranscriptEvent> calls(const std::string& method) const;
    // The first event at or after from with this name (and thread, when given); -1 when none.
    int indexOf(const std::string& name, size_t from = 0, const std::string& thread = "") const;
    // The String elements of a list field (null elements as empty text).
    static std::vector<std::wstring> strings(const TranscriptValue& list);

private:
    std::vector<TranscriptEvent> events_;
    bool ok_ = true;
    std::string error_;
};
