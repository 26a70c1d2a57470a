/*
 * Unit tests for DQSignal, a block of DQBlockSize float samples. They cover construction and
 * copying, sixteen in-place whole-block arithmetic methods, methods that take the signal itself as
 * an operand, multiply-add rounding, IEEE division by zero and the shared all-zero DQSilentSignal.
 * Ramp builds a predictable input, so that each element-wise result can be checked sample by
 * sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "DQSignal.h"

namespace {

// Sample i is start + step * i; for example Ramp(1, 1) gives 1, 2, 3, ..., which has no zero
// sample, so Divide(a) stays finite.
DQSignal Ramp(float start, float step)
{
    DQSignal s;
    for (uint32_t i = 0; i < DQBlockSize; ++i) s[i] = start + step * static_cast<float>(i);
    return s;
}

TEST(DQSignal, ConstructorsFillAndCopy)
{
    DQSignal a(0.25f);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(a[i], 0.25f);
    DQSignal b(a);
    b[3] = 7.0f;
    EXPECT_EQ(a[3], 0.25f) << "a copy owns its own block";
    a = b;
    EXPECT_EQ(a[3], 7.0f);
    // Assignment copies the sample values, not the storage: the two signals still point at
    // distinct sample buffers.
    EXPECT_NE(a.Samples(), b.Samples());
}

TEST(DQSignal, WholeBlockArithmetic)
{
    const DQSignal a = Ramp(1.0f, 1.0f);  // 1, 2, 3, ...
    const DQSignal b(2.0f);
    struct Case {
        const char* name;
        std::function<void(DQSignal&)> op;
        std::function<float(float, float)> expect;  // (x, a[i]) -> new x, with x starting at 3
    };
    // Each case runs on a fresh signal filled with 3. AddProduct and SetProduct use b, whose
    // samples are all 2, which is why their expectations multiply a[i] by 2.
    const Case cases[] = {
        {"Copy", [&](DQSignal& x) { x.Copy(a); }, [](float, float ai) { return ai; }},
        {"Fill", [&](DQSignal& x) { x.Fill(-1.5f); }, [](float, float) { return -1.5f; }},
        {"Add", [&](DQSignal& x) { x.Add(a); }, [](float x, float ai) { return x + ai; }},
        {"AddScalar", [&](DQSignal& x) { x.AddScalar(0.5f); }, [](float x, float) { return x + 0.5f; }},
        {"Subtract", [&](DQSignal& x) { x.Subtract(a); }, [](float x, float ai) { return x - ai; }},
        {"SubtractScalar", [&](DQSignal& x) { x.SubtractScalar(1.0f); }, [](float x, float) { return x - 1.0f; }},
        {"Multiply", [&](DQSignal& x) { x.Multiply(a); }, [](float x, float ai) { return x * ai; }},
        {"Scale", [&](DQSignal& x) { x.Scale(-2.0f); }, [](float x, float) { return x * -2.0f; }},
        {"Divide", [&](DQSignal& x) { x.Divide(a); }, [](float x, float ai) { return x / ai; }},
        {"DivideByScalar", [&](DQSignal& x) { x.DivideByScalar(4.0f); }, [](float x, float) { return x / 4.0f; }},
        {"AddSignalTimesScalar", [&](DQSignal& x) { x.AddSignalTimesScalar(a, 0.5f); },
         [](float x, float ai) { return x + ai * 0.5f; }},
        {"AddScalarTimesSignal", [&](DQSignal& x) { x.AddScalarTimesSignal(0.5f, a); },
         [](float x, float ai) { return x + ai * 0.5f; }},
        {"AddProduct", [&](DQSignal& x) { x.AddProduct(a, b); }, [](float x, float ai) { return x + ai * 2.0f; }},
        {"SetSignalTimesScalar", [&](DQSignal& x) { x.SetSignalTimesScalar(a, 3.0f); },
         [](float, float ai) { return ai * 3.0f; }},
        {"SetScalarTimesSignal", [&](DQSignal& x) { x.SetScalarTimesSignal(3.0f, a); },
         [](float, float ai) { return ai * 3.0f; }},
        {"SetProduct", [&](DQSignal& x) { x.SetProduct(a, b); }, [](float, float ai) { return ai * 2.0f; }},
    };
    for (const Case& c : cases) {
        DQSignal x(3.0f);
        c.op(x);
        // ASSERT_FLOAT_EQ allows a few units in the last place, and ASSERT stops the test at the
        // first wrong sample, reporting the case name and index.
        for (uint32_t i = 0; i < DQBlockSize; ++i)
            ASSERT_FLOAT_EQ(x[i], c.expect(3.0f, a[i])) << c.name << " at " << i;
    }
}

TEST(DQSignal, OperationsOnItself)
{
    DQSignal x = Ramp(-3.0f, 0.5f);
    const DQSignal orig(x);
    // With a signal as its own operand, each sample must be read before it is written; the result
    // must be exactly 2 * orig[i].
    x.Add(x);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(x[i], 2.0f * orig[i]);
    // Copy returns the signal, so the calls chain; SetProduct(x, x) then squares in place, with
    // both operands aliasing the destination.
    x.Copy(orig).SetProduct(x, x);
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(x[i], orig[i] * orig[i]);
}

TEST(DQSignal, MultiplyAddRoundsOnce)
{
    // 1 + 2^-24 * (1 + 2^-23): rounding the product to float first would lose the sum's last bit.
    DQSignal x(1.0f), a(1.0f + 0x1p-23f);
    // The exact sum 1 + 2^-24 + 2^-47 fits in a double. Cast to float, it lies above the midpoint
    // between 1 and 1 + 2^-23, so it rounds up, which is why the result must exceed 1.
    x.AddSignalTimesScalar(a, 0x1p-24f);
    const float expected = static_cast<float>(1.0 + (1.0 + 0x1p-23) * 0x1p-24);
    EXPECT_EQ(x[0], expected);
    EXPECT_GT(x[0], 1.0f);
}

TEST(DQSignal, DivisionByZeroIsPlainIeee)
{
    DQSignal x(1.0f), zero(0.0f);
    x.Divide(zero);
    // The quotient must be infinite, not clamped to a finite value; only sample 0 is checked.
    EXPECT_TRUE(std::isinf(x[0]));
}

TEST(DQSilentSignal, IsAllZero)
{
    // The global DQSilentSignal is indexed directly, and each of its DQBlockSize samples must read
    // 0.
    for (uint32_t i = 0; i < DQBlockSize; ++i) ASSERT_EQ(DQSilentSignal[i], 0.0f);
}

}  // namespace
