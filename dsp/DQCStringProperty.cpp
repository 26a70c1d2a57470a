/*
 * Keeps a C-string property as a pointer into an append-only list of texts. Keep copies each
 * distinct text once and pushes it onto the list with a compare-and-swap. No node is removed
 * before the destructor, so a pointer read from current stays valid for the property's life. The
 * constructor, Set and Read store such pointers.
 */
#include "DQCStringProperty.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <string>

struct DQCStringProperty::Text {
    Text* next;         // the text kept before this one
    std::string chars;  // never changed once the text is in the list
};

DQCStringProperty::DQCStringProperty() noexcept : DQProperty(CStringType) {}

DQCStringProperty::DQCStringProperty(const char* initial) : DQProperty(CStringType)
{
    if (initial) current.store(Keep(initial));
}

DQCStringProperty::~DQCStringProperty()
{
    for (Text* text = kept.load(); text;) {
        Text* next = text->next;
        delete text;
        text = next;
    }
}

const char* DQCStringProperty::Keep(std::string_view text)
{
    // An equal kept text is reused, so setting the same strings again adds no nodes.
    for (const Text* t = kept.load(); t; t = t->next) {
        if (std::string_view(t->chars.c_str()) == text) return t->chars.c_str();
    }
    // Two writers racing with the same new text may both add it: harmless.
    auto* added = new Text{kept.load(), std::string(text)};
    // On failure compare_exchange_weak reloads the head into added->next, so each retry links the
    // node in front of the newest head.
    while (!kept.compare_exchange_weak(added->next, added)) {
    }
    return added->chars.c_str();
}

void DQCStringProperty::Set(const char* text)
{
    const char* held = current.load();
    if (!text) {
        // Null and a held empty text count as the same, so clearing an empty value sets no changed
        // bit.
        if (!held || *held == '\0') return;
        current.store(nullptr);
    } else {
        if (held && std::strcmp(held, text) == 0) return;
        current.store(Keep(text));
    }
    SetChanged();
}

void DQCStringProperty::Reserve(const char* text)
{
    if (text) Keep(text);
}

std::unique_ptr<DQProperty> DQCStringProperty::Clone() const
{
    return std::make_unique<DQCStringProperty>(Get());
}

void DQCStringProperty::CopyFrom(const DQProperty& other)
{
    if (other.GetTypeTag() != CStringType) return;
    if (const auto* same = dynamic_cast<const DQCStringProperty*>(&other)) Assign(*same);
}

std::istream& DQCStringProperty::Read(std::istream& in)
{
    char c;
    if (in >> c) {
        if (c != '"') {
            in.setstate(std::ios::failbit);
        } else {
            std::string text;
            bool closed = false;
            for (int next = in.get(); next != std::char_traits<char>::eof(); next = in.get()) {
                if (next == '"') {
                    closed = true;
                    break;
                }
                if (next == '\\') {
                    next = in.get();
                    if (next == std::char_traits<char>::eof()) break;
                }
                text.push_back(static_cast<char>(next));
            }
            // A NUL read from the text ends the stored text, as it would end any C string.
            if (closed) current.store(Keep(text.c_str()));
        }
    }
    // The changed bit is set whether or not the read succeeded.
    SetChanged();
    return in;
}

std::ostream& DQCStringProperty::Write(std::ostream& out) const
{
    out << '"';
    if (const char* text = Get()) {
        for (; *text; ++text) {
            // Backslashes and quotes are escaped so that Read gives back the same text: a"b is
            // written as "a\"b".
            if (*text == '\\' || *text == '"') out << '\\';
            out << *text;
        }
    }
    return out << '"';
}
