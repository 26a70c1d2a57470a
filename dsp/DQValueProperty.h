#pragma once

#include <atomic>
#include <memory>

#include "DQProperty.h"

// The common part of the properties whose value is one trivially copyable word of at most eight
// bytes (bool, integer, double, range, eight characters): an atomic value, so that a reader on
// another thread always sees a whole value, never half of an old one and half of a new one.
template <class Derived, class T, DQProperty::TypeTag Tag>
class DQValueProperty : public DQProperty {
public:
    using ValueType = T;
    static_assert(std::atomic<T>::is_always_lock_free, "property values must cross threads without a lock");

    // Any thread.
    T Get() const noexcept { return value.load(); }
    // Stores the value and sets the changed bit. Any thread.
    void Set(T newValue) noexcept
    {
        value.store(newValue);
        SetChanged();
    }
    void SetFromValue(const T* newValue) noexcept { Set(*newValue); }
    // Copies the value of a property of the same class; sets the changed bit even when the values
    // are equal.
    void Assign(const Derived& other) noexcept { Set(other.Get()); }
    // Changes the value in one compare-and-swap loop when `change(value&)` returns true, and then
    // sets the changed bit; a write from another thread in between is never lost: `change` is
    // applied again to the value that thread stored. Returns whether it wrote. Any thread.
    template <class Change>
    bool ModifyIf(Change change) noexcept
    {
        T current = value.load();
        T next;
        do {
            next = current;
            if (!change(next)) return false;
        } while (!value.compare_exchange_weak(current, next));
        SetChanged();
        return true;
    }

    std::unique_ptr<DQProperty> Clone() const override { return std::make_unique<Derived>(Get()); }
    void CopyFrom(const DQProperty& other) override
    {
        if (other.GetTypeTag() != Tag) return;
        if (const auto* same = dynamic_cast<const Derived*>(&other)) Assign(*same);
    }

protected:
    explicit DQValueProperty(T initial) noexcept : DQProperty(Tag), value(initial) {}

    // Changes part of the value in place (one compare-and-swap loop) and sets the changed bit.
    template <class Change>
    void Modify(Change change) noexcept
    {
        T current = value.load();
        T next;
        do {
            next = current;
            change(next);
        } while (!value.compare_exchange_weak(current, next));
        SetChanged();
    }

    // Readers store a parsed value, or only set the changed bit when the text did not parse.
    void StoreRead(bool parsed, T parsedValue) noexcept
    {
        if (parsed) value.store(parsedValue);
        SetChanged();
    }

private:
    std::atomic<T> value;
};
