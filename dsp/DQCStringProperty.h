#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "DQProperty.h"

// A text property (type tag 5): a NUL-terminated text, or none (null).
//
// The audio thread reads the text without a lock while another thread may replace it, so a text
// is never freed while the property lives: every text the property has held stays in a list owned
// by the property, and a write of a text already in the list reuses it instead of allocating. A
// pointer from Get() therefore stays valid until the property is destroyed, and the memory held
// grows only with the number of distinct texts written (a preset recalled again and again adds
// nothing). Writers add to the list with a compare-and-swap, without a lock.
//
// Writes follow one rule (source s, current text t): s null empties a non-empty t; s equal to t
// changes nothing; otherwise t becomes s. Only a write that changes the text sets the changed bit,
// except Read, which always stores and always sets it.
//
// Text form: a double quote, the text with a backslash before every backslash and double quote,
// a double quote; no text is written as two double quotes.
class DQCStringProperty : public DQProperty {
public:
    DQCStringProperty() noexcept;
    explicit DQCStringProperty(const char* initial);
    ~DQCStringProperty() override;

    // The current text or null. Any thread; valid for the life of the property.
    const char* Get() const noexcept { return current.load(); }
    // Any thread; allocates only for a text the property has never held.
    void Set(const char* text);
    void SetFromValue(const char* const* text) { Set(*text); }
    void Assign(const DQCStringProperty& other) { Set(other.Get()); }
    // Keeps a copy of `text` among the property's texts without changing its value or its
    // changed bit, so that a later write of that text (a preset recalled on the audio thread)
    // allocates nothing. Null does nothing. UI thread.
    void Reserve(const char* text);

    std::unique_ptr<DQProperty> Clone() const override;
    void CopyFrom(const DQProperty& other) override;
    // Texts of any length are read; a text that ends before its closing quote fails the stream
    // and leaves the property's text as it was.
    std::istream& Read(std::istream& in) override;
    std::ostream& Write(std::ostream& out) const override;

private:
    struct Text;

    // The held copy of `text`, made when there is none yet.
    const char* Keep(std::string_view text);

    std::atomic<const char*> current{nullptr};  // one of the kept texts, or null
    std::atomic<Text*> kept{nullptr};           // every text held so far, newest first
};
