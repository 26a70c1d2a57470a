#include "PXContraptionMaker.h"

#include <cstdio>
#include <vector>

#include "PXContraptionErrors.h"
#include "PXContraptionFactory.h"
#include "PXHostServices.h"

bool MatchesPrefix(std::string_view a, std::string_view b) noexcept
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    return a.substr(0, n) == b.substr(0, n);
}

PXContraptionMaker::PXContraptionMaker(const char* typeName_, const char* category_, int helpContext_,
                                       bool uniqueName_)
    : typeName(typeName_),
      category(category_),
      numberer(std::make_unique<PXInstanceNumberer>()),
      helpContext(helpContext_),
      uniqueName(uniqueName_)
{
}

PXContraptionMaker::~PXContraptionMaker() = default;

PXContraptionWindow* PXContraptionMaker::CreateForm(PXContraption*) { return nullptr; }

void PXContraptionMaker::ShowHelp() const
{
    if (helpContext != 0) PXHost::ShowHelpContext(helpContext);
}

namespace {

// The number N of a name ending in "_" and one to nine decimal digits, or 0.
int TrailingNumber(std::string_view name)
{
    size_t digits = 0;
    while (digits < name.size() && digits < 10 && name[name.size() - 1 - digits] >= '0' &&
           name[name.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 9 || digits == name.size() || name[name.size() - 1 - digits] != '_') return 0;
    long value = 0;
    for (char c : name.substr(name.size() - digits)) value = value * 10 + (c - '0');
    return value >= 1 && value <= PXInstanceNumberer::kMaxNumber ? static_cast<int>(value) : 0;
}

bool NameIsLive(const std::string& name)
{
    return PXContraptionFactory::Instance().FindByName(name) != nullptr;
}

std::string Numbered(const char* typeName, int n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "_%d", n);
    return std::string(typeName) + buffer;
}

}  // namespace

std::string PXContraptionMaker::MakeInstanceName(const char* requested)
{
    const std::string_view req = requested ? std::string_view(requested) : std::string_view();

    if (uniqueName) {
        // Named without a number; should another live contraption bear that name (a pasted or
        // broken document), the new one is numbered so that names never repeat.
        std::string name = req.empty() ? std::string(typeName) : std::string(req);
        if (!NameIsLive(name)) return name;
        if (!NameIsLive(typeName)) return typeName;
    } else if (!req.empty()) {
        const int n = TrailingNumber(req);
        if (n != 0 && numberer->IsFree(n) && !NameIsLive(std::string(req))) {
            numberer->Reserve(n);
            return std::string(req);
        }
    }

    // The lowest free number whose name no live contraption bears (a contraption of another
    // type may have been given this type's pattern by a document).
    std::vector<int> skipped;
    std::string name;
    for (;;) {
        const int n = numberer->Allocate();
        if (n == 0) {
            for (int s : skipped) numberer->Release(s);
            throw PXInstanceNamesExhaustedError(typeName);
        }
        name = Numbered(typeName, n);
        if (!NameIsLive(name)) break;
        skipped.push_back(n);
    }
    for (int s : skipped) numberer->Release(s);
    return name;
}

void PXContraptionMaker::ReleaseInstanceName(const std::string& instanceName)
{
    const size_t underscore = instanceName.rfind('_');
    if (underscore == std::string::npos) return;
    const size_t tail = instanceName.size() - underscore - 1;
    if (tail < 1 || tail > 9) return;
    // The value of the digits the tail begins with.
    long value = 0;
    size_t i = underscore + 1;
    bool any = false;
    while (i < instanceName.size() && instanceName[i] >= '0' && instanceName[i] <= '9') {
        value = value * 10 + (instanceName[i] - '0');
        any = true;
        ++i;
    }
    if (any && value >= 1 && value <= PXInstanceNumberer::kMaxNumber) numberer->Release(static_cast<int>(value));
}
