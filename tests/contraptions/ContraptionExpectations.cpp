#include "ContraptionExpectations.h"

#include <string_view>

#include "PXContraptionMaker.h"

namespace {

struct Entry {
    const char* typeName;
    ContraptionExpectation expectation;
};

// Types that differ from their category's default, by type name. A type needs a line here only
// when it makes sound from silence (a generator), when its noise floor is above its category's,
// or when it loads a sound file on the audio thread.
const Entry kEntries[] = {
    {"TestGen", {.silenceFloor = kMakesSound}},
    {"Drums", {.soundFileProperties = {"File_0", "File_1", "File_2", "File_3", "File_4"}}},
    {"Bassline", {.silenceFloor = kMakesSound}},
    {"10Duzuzadiz", {.silenceFloor = kMakesSound}},
};

}  // namespace

ContraptionExpectation ExpectationFor(const PXContraptionMaker& maker)
{
    const std::string_view type = maker.GetTypeName();
    for (const Entry& e : kEntries)
        if (type == e.typeName) return e.expectation;
    const std::string_view category = maker.GetCategory() ? maker.GetCategory() : "";
    if (category == "Effects" || category == "Filters") return {.silenceFloor = kEffectNoiseFloor};
    return {};
}
