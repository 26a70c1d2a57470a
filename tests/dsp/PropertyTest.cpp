/*
 * Tests the single property types: bool, int, double, range, C string and eight chars. Each
 * property keeps a flag word that holds its type tag and a changed bit. Writes set the bit, and
 * TakeChanged or ClearChanged clear it. Text goes through stream operators in a form that ignores
 * the stream locale, and a failed read keeps the old value yet counts as a write. The string
 * property keeps texts it held before, so an old pointer stays readable. The last test races a
 * writer thread against a consumer that takes changes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <thread>

#include "DQ8CharsProperty.h"
#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQRangeProperty.h"

namespace {

using Maker = std::function<std::unique_ptr<DQProperty>()>;

// Renders one property through its stream operator.
std::string TextOf(const DQProperty& property)
{
    std::ostringstream out;
    out << property;
    return out.str();
}

// Captures the constructor arguments by value and returns a factory, so each case builds a fresh
// property of type P behind a DQProperty pointer.
template <class P, class... Args>
Maker Make(Args... args)
{
    return [=] { return std::unique_ptr<DQProperty>(new P(args...)); };
}

// Eight chars used as a value; they are written as eight numbers, each followed by a blank.
const DQ8Chars kScale{60, 62, 64, 65, 67, 69, 71, 72};

TEST(Property, NewPropertyIsChangedAndCarriesOnlyItsTag)
{
    const struct {
        Maker make;
        uint16_t flags;
    } cases[] = {
        {Make<DQBoolProperty>(true), 0x4000},     {Make<DQIntProperty>(3), 0x4001},
        {Make<DQDoubleProperty>(0.5), 0x4002},    {Make<DQRangeProperty>(1.0f, 2.0f), 0x4003},
        {Make<DQCStringProperty>(), 0x4005},      {Make<DQ8CharsProperty>(kScale), 0x4006},
    };
    // A new property's flags are its tag with 0x4000 set; TakeChanged removes only that bit, so
    // 0x4001 becomes 0x0001.
    for (const auto& c : cases) {
        auto p = c.make();
        EXPECT_EQ(p->GetFlags(), c.flags);
        EXPECT_TRUE(p->TakeChanged());
        EXPECT_EQ(p->GetFlags(), c.flags & 0x3FFF) << "clearing takes the changed bit alone";
        EXPECT_FALSE(p->TakeChanged());
        // The text is thrown away; only the effect on the flag word is checked.
        TextOf(*p);
        EXPECT_FALSE(p->IsChanged()) << "writing text leaves the flag word";
        // A clone has the same value and dynamic type but starts with the changed bit set again.
        auto clone = p->Clone();
        EXPECT_EQ(clone->GetFlags(), c.flags) << "a clone counts as changed";
        EXPECT_EQ(TextOf(*clone), TextOf(*p));
        EXPECT_EQ(typeid(*clone), typeid(*p));
    }
}

TEST(Property, TextForms)
{
    const struct {
        Maker make;
        const char* text;
    } cases[] = {
        {Make<DQBoolProperty>(true), "1"},
        {Make<DQBoolProperty>(false), "0"},
        {Make<DQIntProperty>(-1234567), "-1234567"},
        {Make<DQDoubleProperty>(1.0 / 3.0), "0.333333"},
        {Make<DQDoubleProperty>(440.0), "440"},
        {Make<DQDoubleProperty>(0.25), "0.25"},
        {Make<DQDoubleProperty>(1234567.0), "1.23457e+06"},
        {Make<DQDoubleProperty>(1e-7), "1e-07"},
        {Make<DQDoubleProperty>(-2.5), "-2.5"},
        {Make<DQRangeProperty>(0.25f, 1.0f), "0.25 1"},
        {Make<DQRangeProperty>(1600.0f, 440.0f), "1600 440"},
        {Make<DQCStringProperty>(), "\"\""},
        {Make<DQCStringProperty>(""), "\"\""},
        {Make<DQCStringProperty>("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {Make<DQCStringProperty>("/samples/loop 1.wav"), "\"/samples/loop 1.wav\""},
        {Make<DQ8CharsProperty>(kScale), "60 62 64 65 67 69 71 72 "},
        {Make<DQ8CharsProperty>(DQ8Chars{-1, -128, 127, 0, 0, 0, 0, 36}), "-1 -128 127 0 0 0 0 36 "},
    };
    // Doubles keep six significant digits and drop trailing zeros: 1/3 writes 0.333333, and
    // 1234567 writes 1.23457e+06. Strings are quoted with their quotes and backslashes escaped,
    // and a null string writes as an empty pair of quotes.
    for (const auto& c : cases) EXPECT_EQ(TextOf(*c.make()), c.text);
}

// Numbers keep "." and no digit grouping whatever locale the stream carries.
struct CommaDecimals : std::numpunct<char> {
    // Swaps comma and period, so any use of the stream locale would show in the text.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups digits in threes, which would turn 1234567 into 1.234.567 if the locale were used.
    std::string do_grouping() const override { return "\3"; }
};

TEST(Property, NumbersIgnoreTheStreamLocale)
{
    // The locale takes the facet it is given and deletes it when the last copy goes.
    const std::locale commas(std::locale::classic(), new CommaDecimals);
    DQDoubleProperty d(1234.5);
    DQIntProperty i(1234567);
    DQRangeProperty r(0.5f, 2000.0f);
    std::ostringstream out;
    out.imbue(commas);
    out << d << ' ' << i << ' ' << r;
    EXPECT_EQ(out.str(), "1234.5 1234567 0.5 2000");

    // The input uses periods despite the comma locale, and the pair 1.5 2.5 fills the range.
    std::istringstream in("0.125 42 1.5 2.5");
    in.imbue(commas);
    in >> d >> i >> r;
    ASSERT_TRUE(in);
    EXPECT_EQ(d.Get(), 0.125);
    EXPECT_EQ(i.Get(), 42);
    EXPECT_EQ(r.Get(), (DQRange{1.5f, 2.5f}));
}

TEST(Property, ReadsEveryFormAndComesBackWritten)
{
    const struct {
        Maker make;
        const char* text;
        const char* written;  // the property's text after the read
    } cases[] = {
        {Make<DQBoolProperty>(false), " 1", "1"},
        {Make<DQBoolProperty>(true), "\n0", "0"},
        {Make<DQIntProperty>(), "+17", "17"},
        {Make<DQIntProperty>(), "-2147483648", "-2147483648"},
        {Make<DQDoubleProperty>(), "\t0.333333", "0.333333"},
        {Make<DQDoubleProperty>(), "1.5e3", "1500"},
        {Make<DQDoubleProperty>(), "inf", "inf"},
        {Make<DQRangeProperty>(), "440 1600", "440 1600"},
        {Make<DQRangeProperty>(), "  1e3\n-2", "1000 -2"},
        {Make<DQCStringProperty>("old"), " \"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
        {Make<DQCStringProperty>("old"), "\"\\x\\y\"", "\"xy\""},
        {Make<DQCStringProperty>("old"), "\"\"", "\"\""},
        {Make<DQCStringProperty>(), "\"two words, and { braces }\"", "\"two words, and { braces }\""},
        {Make<DQ8CharsProperty>(), "60 62 64 65 67 69 71 72", "60 62 64 65 67 69 71 72 "},
        // Each value keeps its low 8 bits.
        {Make<DQ8CharsProperty>(), "300 -129 255 128 -1 0 1 2", "44 127 -1 -128 -1 0 1 2 "},
    };
    // Every read must succeed, set the changed bit and give the canonical text. Leading blanks are
    // skipped, +17 loses its sign, 1.5e3 writes as 1500, and an unknown escape such as \x keeps
    // only the character after the backslash. For chars, 300 keeps its low byte 44, and -129
    // becomes 127.
    for (const auto& c : cases) {
        auto p = c.make();
        p->ClearChanged();
        std::istringstream in(c.text);
        in >> *p;
        EXPECT_FALSE(in.fail()) << c.text;
        EXPECT_TRUE(p->IsChanged()) << c.text;
        EXPECT_EQ(TextOf(*p), c.written) << c.text;
    }
}

TEST(Property, MalformedTextFailsAndKeepsTheValue)
{
    const struct {
        Maker make;
        const char* text;
    } cases[] = {
        {Make<DQBoolProperty>(true), "2"},
        {Make<DQBoolProperty>(true), "-1"},
        {Make<DQBoolProperty>(true), ""},
        {Make<DQIntProperty>(5), "abc"},
        {Make<DQIntProperty>(5), "2147483648"},
        {Make<DQIntProperty>(5), "-"},
        {Make<DQDoubleProperty>(0.5), "   "},
        {Make<DQDoubleProperty>(0.5), "1e+"},
        {Make<DQDoubleProperty>(0.5), ",5"},
        {Make<DQRangeProperty>(1.0f, 2.0f), "7"},
        {Make<DQRangeProperty>(1.0f, 2.0f), "7 x"},
        {Make<DQCStringProperty>("kept"), "unquoted"},
        {Make<DQCStringProperty>("kept"), "\"never closed"},
        {Make<DQCStringProperty>("kept"), "\"ends in an escape\\"},
        {Make<DQCStringProperty>("kept"), ""},
        {Make<DQ8CharsProperty>(kScale), "1 2 3"},
        {Make<DQ8CharsProperty>(kScale), "1 2 3 4 5 6 7 99999999999"},
    };
    // Every case must fail. A bool takes only 0 or 1, an int only a value inside 32 bits, a range
    // two numbers, a string an opening and a closing quote, and chars all eight values.
    for (const auto& c : cases) {
        auto p = c.make();
        const std::string before = TextOf(*p);
        p->ClearChanged();
        std::istringstream in(c.text);
        in >> *p;
        EXPECT_TRUE(in.fail()) << c.text;
        EXPECT_TRUE(p->IsChanged()) << "a failed read still counts as a write: " << c.text;
        // The text check shows that even the seven good values before 99999999999 are not kept, so
        // the read is all or nothing.
        EXPECT_EQ(TextOf(*p), before) << c.text;
    }
}

TEST(Property, NumbersStopBeforeTheirSeparator)
{
    DQDoubleProperty d;
    DQIntProperty i;
    std::istringstream in("0.5, 7}");
    in >> d;
    EXPECT_EQ(in.peek(), ',');
    in.get();
    in >> i;
    EXPECT_EQ(in.peek(), '}');
    EXPECT_EQ(d.Get(), 0.5);
    EXPECT_EQ(i.Get(), 7);
}

TEST(Property, LongTextsHaveNoLengthLimit)
{
    std::string text(5000, 'x');
    // A quote and a backslash far into a 5000-character text must be escaped and restored at their
    // places.
    text[100] = '"';
    text[2047] = '\\';
    DQCStringProperty p;
    p.Set(text.c_str());
    const std::string written = TextOf(p);
    // The target starts with other text, so the read must replace it whole.
    DQCStringProperty back("something else");
    std::istringstream in(written);
    in >> back;
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(std::string(back.Get()), text);
}

TEST(Property, WritesSetTheChangedBitExceptTextWritesThatChangeNothing)
{
    DQIntProperty a(3), b(3);
    DQDoubleProperty d(3.0);
    a.ClearChanged();
    // CopyFrom with a property of another tag does nothing at all, while Assign and CopyFrom with
    // the same type always count as a write.
    a.CopyFrom(d);
    EXPECT_FALSE(a.IsChanged()) << "another type tag: nothing happens";
    EXPECT_EQ(a.Get(), 3);
    a.Assign(b);
    EXPECT_TRUE(a.TakeChanged()) << "equal values still count as a write";
    a.CopyFrom(b);
    EXPECT_TRUE(a.TakeChanged());
    int32_t seven = 7;
    // SetFromValue takes a pointer to the raw value, here an int32_t.
    a.SetFromValue(&seven);
    EXPECT_TRUE(a.TakeChanged());
    EXPECT_EQ(a.Get(), 7);

    DQRangeProperty r(0.25f, 1.0f);
    r.ClearChanged();
    r.CopyFrom(d);
    EXPECT_FALSE(r.IsChanged());
    // For a range, SetFromValue reads two floats, low then high.
    const float bounds[2] = {5.0f, -5.0f};
    r.SetFromValue(bounds);
    EXPECT_TRUE(r.TakeChanged());
    EXPECT_EQ(r.Get(), (DQRange{5.0f, -5.0f})) << "no order is imposed on the bounds";

    DQ8CharsProperty chars;
    chars.ClearChanged();
    chars.SetChars(kScale.data());
    EXPECT_TRUE(chars.TakeChanged());
    chars.SetChar(3, -7);
    EXPECT_TRUE(chars.TakeChanged());
    // Index 8 lies past the last char, and GetChar(-1) reads 0.
    chars.SetChar(8, 1);
    EXPECT_FALSE(chars.IsChanged()) << "an index outside the eight is ignored";
    EXPECT_EQ(chars.GetChar(3), -7);
    EXPECT_EQ(chars.GetChar(2), 64);
    EXPECT_EQ(chars.GetChar(-1), 0);
}

TEST(Property, TextWriteRules)
{
    const struct {
        const char* held;    // null: no text
        const char* source;  // null: no text
        // Whether the write must set the changed bit.
        bool changed;
        // The text held afterwards; null means none.
        const char* after;
    } cases[] = {
        {"a.wav", "a.wav", false, "a.wav"},
        {"a.wav", "b.wav", true, "b.wav"},
        {"a.wav", nullptr, true, nullptr},
        {nullptr, nullptr, false, nullptr},
        {"", nullptr, false, ""},
        {nullptr, "", true, ""},
        {nullptr, "a.wav", true, "a.wav"},
        {"", "", false, ""},
    };
    // Null and "" are told apart only one way. Null written onto "" keeps "" and is no change, ""
    // onto null stores "" and is a change, and null onto "a.wav" drops the text.
    for (const auto& c : cases) {
        const std::string label = std::string(c.held ? c.held : "(none)") + " <- " + (c.source ? c.source : "(none)");
        // Set, Assign, CopyFrom and SetFromValue all follow the one rule.
        for (int way = 0; way < 4; ++way) {
            DQCStringProperty p(c.held);
            DQCStringProperty source(c.source);
            p.ClearChanged();
            if (way == 0) p.Set(c.source);
            if (way == 1) p.Assign(source);
            if (way == 2) p.CopyFrom(source);
            // SetFromValue takes the address of the char pointer, so the null case passes through
            // it as well.
            if (way == 3) p.SetFromValue(&c.source);
            EXPECT_EQ(p.IsChanged(), c.changed) << label << " way " << way;
            if (c.after) {
                ASSERT_NE(p.Get(), nullptr) << label;
                EXPECT_STREQ(p.Get(), c.after) << label;
            } else {
                EXPECT_EQ(p.Get(), nullptr) << label;
            }
        }
    }
    // Reading always stores and always counts as a write, even the same text.
    DQCStringProperty p("same");
    p.ClearChanged();
    std::istringstream in("\"same\"");
    in >> p;
    EXPECT_TRUE(p.IsChanged());
}

TEST(Property, ReplacedTextsStayReadableAndAreReused)
{
    DQCStringProperty p("first");
    // The property keeps every text it was given, so a pointer taken earlier stays valid and a
    // repeated text returns the same pointer.
    const char* first = p.Get();
    p.Set("second");
    EXPECT_STREQ(first, "first") << "a reader holding the old text still reads it";
    const char* second = p.Get();
    p.Set("first");
    EXPECT_EQ(p.Get(), first) << "a text held before is reused, not copied again";
    p.Set("second");
    EXPECT_EQ(p.Get(), second);
    auto clone = p.Clone();
    // The clone's text has the same content at another address.
    EXPECT_NE(static_cast<DQCStringProperty&>(*clone).Get(), second) << "a clone has its own copy";
    EXPECT_STREQ(static_cast<DQCStringProperty&>(*clone).Get(), "second");
}

// A writer thread stands for a control, the consuming thread for a processor taking changes at
// block starts. After the writer stops, the consumer must end up with the last value written.
TEST(Property, ChangesRacingTheConsumerAreNeverLostOrTorn)
{
    constexpr int kWrites = 20000;
    DQIntProperty counter(0);
    DQRangeProperty range(0.0f, 0.0f);
    DQCStringProperty text("0");
    std::atomic<bool> done{false};
    int seen = 0;
    bool torn = false;
    // The consumer polls the changed bits without pause until done is set, and checks every value
    // it takes for a mix of two writes.
    std::thread consumer([&] {
        while (!done.load()) {
            if (counter.TakeChanged()) seen = counter.Get();
            if (range.TakeChanged()) {
                const DQRange r = range.Get();
                // Each write sets low to i and high to -i, so a low that isn't minus the high
                // means parts of two writes.
                torn = torn || r.low != -r.high;
            }
            // Every text written is one character long, so any other length means a torn read.
            if (text.TakeChanged()) torn = torn || std::strlen(text.Get()) != 1;
        }
    });
    const char* texts[] = {"a", "b", "c"};
    for (int i = 1; i <= kWrites; ++i) {
        counter.Set(i);
        range.Set(DQRange{static_cast<float>(i), static_cast<float>(-i)});
        text.Set(texts[i % 3]);
    }
    done.store(true);
    consumer.join();
    // One last take on this thread catches a final write that the consumer may have missed before
    // it saw done.
    if (counter.TakeChanged()) seen = counter.Get();
    EXPECT_EQ(seen, kWrites);
    EXPECT_FALSE(torn);
}

}  // namespace
