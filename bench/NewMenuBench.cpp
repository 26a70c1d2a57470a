// Cost of building the patcher's New menu with many plug-ins: the program's type list, then a
// "VST Plugins" submenu of N made-up plug-ins, half of them in folders of 50, half at the top.
// Reported per plug-in; the complexity fit tells whether the cost grows linearly with N.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "KWPluginMenu.h"
#include "PXContraptionFactory.h"
#include "PXContraptionTypes.h"
#include "PXDocument.h"
#include "PXNewMenu.h"
#include "PXSilentDocumentDialogs.h"
#include "VSTContraptionMaker.h"
#include "VSTPluginScan.h"

namespace {

VSTPluginMenu scanned;

bool FillScanned(QMenu* menu, const std::function<void(QAction*)>& click)
{
    KWFillPluginMenu(menu, scanned, click);
    return true;
}

void BuildNewMenuWithPlugins(benchmark::State& state)
{
    static std::vector<std::unique_ptr<VSTContraptionMaker>> makers;
    const int n = static_cast<int>(state.range(0));
    scanned = VSTPluginMenu{};
    scanned.caption = "VST Plugins";
    for (int i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Plugin%05d", i);
        makers.push_back(std::make_unique<VSTContraptionMaker>(name, std::string("/nowhere/") + name + ".so"));
        if (i < n / 2) {
            if (i % 50 == 0) {
                scanned.submenus.emplace_back();
                std::snprintf(name, sizeof name, "Folder%03d", i / 50);
                scanned.submenus.back().caption = name;
            }
            scanned.submenus.back().items.push_back({makers.back()->GetTypeName(), makers.back().get()});
        } else {
            scanned.items.push_back({makers.back()->GetTypeName(), makers.back().get()});
        }
    }
    SetPluginMenuScan(FillScanned);
    const auto click = [](QAction*) {};
    for (auto _ : state) {
        QMenu newMenu;
        BuildNewMenu(&newMenu, *PXDocument::Instance(), click);
        benchmark::DoNotOptimize(newMenu.actions().size());
    }
    SetPluginMenuScan(nullptr);
    state.SetComplexityN(n);
}
BENCHMARK(BuildNewMenuWithPlugins)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    PXContraptionFactory::SetTypeList(PXRegisterContraptionTypes);
    PXSilentDocumentDialogs dialogs;
    PXDocument::CreateInstance(&dialogs, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete PXDocument::Instance();
    return 0;
}
