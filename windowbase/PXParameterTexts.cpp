/*
 * Turns a property's description and units into the texts and edit settings the mapping dialogs
 * show. PXDisplayNumberText, PXMinimumWord and PXStoredValue form a round trip. A stored value
 * becomes a display number, or the units' word for the minimum. A typed display value becomes a
 * stored one, and the word maps back to the exact minimum. PXSetEditRange and PXShowStoredValue
 * apply these rules to a KWNumberEdit. DecimalsShown takes the decimal count from the units' own
 * formatted text instead of a fixed precision.
 */
#include "PXParameterTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "DQProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyUnits.h"
#include "KWNumberEdit.h"
#include "PXContraption.h"
#include "PXDocument.h"
#include "PXMidiLearnEvent.h"

const DQPropertyUnits& PXUnitsOf(const DQPropertyInfo& info)
{
    // Falls back to the shared abstract-units instance, so a property without units still yields a
    // reference.
    return info.GetUnits() ? *info.GetUnits() : static_cast<const DQPropertyUnits&>(DQAbstractUnitsInstance);
}

QString PXParameterFullName(const PXContraption& contraption, const char* propertyName)
{
    return QString::fromStdString(contraption.GetName()) + QLatin1Char('.') + QString::fromUtf8(propertyName);
}

namespace {
// Toward zero, as every conversion to an integer here; bounds that are not finite or do not fit
// an int show as the nearest int (never an undefined conversion).
long long Truncated(double v)
{
    // Checking before the cast keeps it defined: NaN gives 0, infinities and values such as 3e9
    // give the nearest int end.
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return -2147483648LL;
    if (v >= 2147483647.0) return 2147483647LL;
    return static_cast<long long>(std::trunc(v));
}
}  // namespace

QString PXTotalRangeText(const DQPropertyInfo& info)
{
    const DQPropertyUnits* units = info.GetUnits();
    if (info.GetTypeTag() == DQProperty::BoolType) return QStringLiteral("true or false");
    // An integer in abstract units shows truncated bounds, so a range 0.0 .. 127.9 reads "0 to
    // 127".
    if (info.GetTypeTag() == DQProperty::IntType && (!units || units == &DQAbstractUnitsInstance))
        return QStringLiteral("%1 to %2").arg(Truncated(info.GetMinimum())).arg(Truncated(info.GetMaximum()));
    if (units == &DQPanningUnitsInstance) return QStringLiteral("-100% (left) to 100% (right)");
    // Without units the bounds take QString's default number form.
    if (!units) return QStringLiteral("%1 to %2").arg(info.GetMinimum()).arg(info.GetMaximum());
    return QString::fromStdString(units->Format(info.GetMinimum())) + QStringLiteral(" to ") +
           QString::fromStdString(units->Format(info.GetMaximum()));
}

namespace {
// The decimals of the first number in `text`; none when it holds no digit.
std::optional<int> DecimalsShown(const std::string& text)
{
    const auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    // For "-6.00 dB" the first digit is at index 1, its run stops at '.', and "00" gives 2; for
    // "50%" the run stops at '%' and gives 0.
    size_t i = text.find_first_of("0123456789");
    if (i == std::string::npos) return std::nullopt;
    while (digit(i)) ++i;
    if (i >= text.size() || text[i] != '.') return 0;
    size_t end = i + 1;
    while (digit(end)) ++end;
    return static_cast<int>(end - i - 1);
}
}  // namespace

QString PXDisplayNumberText(const DQPropertyUnits& units, double stored, double minimum, double maximum)
{
    const double shown = units.ToDisplay(stored);
    // A value with no finite display number yields an empty text.
    if (!std::isfinite(shown)) return {};
    if (stored <= minimum) {
        if (QString word = PXMinimumWord(units, minimum); !word.isEmpty()) return word;
    }
    // The decimals come from the units' text of the value; if that text has no digit (a word),
    // they come from the range's widest text; if that has none either, 2.
    const int decimals = DecimalsShown(units.Format(stored))
                             .value_or(DecimalsShown(units.GetWidestText(minimum, maximum)).value_or(2));
    QString text = QString::number(shown, 'f', decimals);
    // A value that rounds to zero shows no sign.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0.0) text.remove(0, 1);
    return text;
}

QString PXMinimumWord(const DQPropertyUnits& units, double minimum)
{
    const std::string text = units.Format(minimum);
    // Any digit in the minimum's text means the units show a number there, so there is no word; a
    // NaN minimum also has none.
    if (std::isnan(minimum) || DecimalsShown(text)) return {};
    QString word = QString::fromStdString(text);
    const QString label = QString::fromUtf8(units.GetLabel());
    // The units' label is cut off the end: with label "dB", "-oo dB" leaves "-oo " and trimming
    // gives "-oo".
    if (!label.isEmpty() && word.endsWith(label)) word.chop(label.size());
    return word.trimmed();
}

double PXStoredValue(const DQPropertyUnits& units, double shown, double minimum)
{
    // Only values at or below the minimum's display value go back to the exact minimum, and only
    // where the minimum has a word; everything else is converted by the units.
    if (shown <= units.ToDisplay(minimum) && !PXMinimumWord(units, minimum).isEmpty()) return minimum;
    return units.FromDisplay(shown);
}

void PXSetEditRange(KWNumberEdit& edit, const DQPropertyUnits& units, const DQPropertyInfo& info, bool integers)
{
    const double a = units.ToDisplay(info.GetMinimum()), b = units.ToDisplay(info.GetMaximum());
    edit.SetIntegersOnly(integers);
    // The word is offered only to a non-integer edit whose lower bound is the minimum's display
    // value; if the units reverse the order (a > b), the minimum becomes the upper bound and there
    // is no word.
    edit.SetMinText(integers || a > b ? QString() : PXMinimumWord(units, info.GetMinimum()));
    // min and max keep the bounds ordered whichever way the units map the range.
    edit.SetMin(std::min(a, b));
    edit.SetMax(std::max(a, b));
}

void PXShowStoredValue(KWNumberEdit& edit, const DQPropertyUnits& units, const DQPropertyInfo& info, double stored)
{
    // The numeric value is set first; a non-integer edit then gets the units' number text, so its
    // decimals and minimum word match the units.
    edit.SetValue(units.ToDisplay(stored));
    // The edit keeps its own text where the units' text does not fit it.
    if (!edit.GetIntegersOnly())
        edit.SetValueText(PXDisplayNumberText(units, stored, info.GetMinimum(), info.GetMaximum()));
}

QString PXFloatText(float value)
{
    // Infinities and NaN take QString's text, since fixed notation has no form for them.
    if (!std::isfinite(value)) return QString::number(value);
    char text[64];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    // If to_chars fails, the text falls back to 9 significant digits, which is enough to read back
    // any float.
    return end.ec == std::errc() ? QString::fromLatin1(text, static_cast<qsizetype>(end.ptr - text))
                                 : QString::number(static_cast<double>(value), 'g', 9);
}

bool PXContraptionIsLive(const PXContraption* contraption)
{
    // Compares addresses only and never dereferences `contraption`; a null pointer or no document
    // gives false.
    const PXDocument* document = PXDocument::Instance();
    if (!contraption || !document) return false;
    for (int i = 0; i < document->GetContraptionCount(); ++i) {
        if (document->GetContraption(i) == contraption) return true;
    }
    return false;
}
