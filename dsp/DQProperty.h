#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>

// A typed parameter value embedded in a processor. The 16-bit flag word holds the type tag in its
// low 14 bits and the changed bit 0x4000; no other bit is ever set.
//
// Hand-over without a lock: a writer (a control, a MIDI controller, a preset recall, a document
// read) stores the value first and then sets the changed bit; the consumer (the processor, at the
// start of a block) clears the bit first and then loads the value. A write that races with the
// consumer is therefore either seen in this block or leaves the bit set for the next one: it is
// never lost. Values and the flag word are atomics.
class DQProperty {
public:
    static constexpr uint16_t ChangedBit = 0x4000;
    static constexpr uint16_t TypeMask = 0x3FFF;

    enum TypeTag : uint16_t {
        BoolType = 0,
        IntType = 1,
        DoubleType = 2,
        RangeType = 3,
        CStringType = 5,
        EightCharsType = 6,
    };

    DQProperty(const DQProperty&) = delete;
    DQProperty& operator=(const DQProperty&) = delete;
    virtual ~DQProperty() = default;

    // A new property of the same class and value, with the changed bit set. Any thread.
    virtual std::unique_ptr<DQProperty> Clone() const = 0;
    // Copies `other`'s value and sets the changed bit when `other` has the same type tag;
    // otherwise does nothing. Any thread.
    virtual void CopyFrom(const DQProperty& other) = 0;
    // Reads the value in the class's text form and sets the changed bit, also when the text does
    // not parse; then the stream is failed and the value stays as it was. UI thread.
    virtual std::istream& Read(std::istream& in) = 0;
    // Writes the value in the class's text form; the flag word is not touched. Any thread.
    virtual std::ostream& Write(std::ostream& out) const = 0;

    uint16_t GetFlags() const noexcept { return flags.load(); }
    uint16_t GetTypeTag() const noexcept { return static_cast<uint16_t>(flags.load() & TypeMask); }
    bool IsChanged() const noexcept { return (flags.load() & ChangedBit) != 0; }
    // Writers call this after storing the value. Any thread.
    void SetChanged() noexcept { flags.fetch_or(ChangedBit); }
    // Clears the changed bit alone. Consumers clear before they load the value.
    void ClearChanged() noexcept { flags.fetch_and(static_cast<uint16_t>(~ChangedBit)); }
    // Clears the changed bit and tells whether it was set: the consumer's test at the top of a block.
    bool TakeChanged() noexcept { return (flags.fetch_and(static_cast<uint16_t>(~ChangedBit)) & ChangedBit) != 0; }

protected:
    // A new property counts as changed, so that its processor takes every initial value in its
    // first block.
    explicit DQProperty(TypeTag tag) noexcept : flags(static_cast<uint16_t>(ChangedBit | tag)) {}

private:
    std::atomic<uint16_t> flags;
};

// Sets the changed bit of every property given: a processor's reset leaves its settings to be
// taken afresh by its next block, as a new processor's are. Any thread.
template <class... Properties>
void DQSetChanged(Properties&... properties) noexcept
{
    (properties.SetChanged(), ...);
}

inline std::istream& operator>>(std::istream& in, DQProperty& property) { return property.Read(in); }
inline std::ostream& operator<<(std::ostream& out, const DQProperty& property) { return property.Write(out); }
