#include "PXContraptionWindowHost.h"

#include <QPointer>

#include "PXContraption.h"
#include "PXGraphLock.h"
#include "PXPropertyController.h"
#include "TPatternedScrollBox.h"

namespace {
PXContraptionWindowHost* installedHost = nullptr;
QPointer<TPatternedScrollBox> standInPane;
}  // namespace

void SetContraptionWindowHost(PXContraptionWindowHost* host) { installedHost = host; }
PXContraptionWindowHost* ContraptionWindowHost() { return installedHost; }

TPatternedScrollBox* ContraptionWindowPane()
{
    if (installedHost) {
        if (TPatternedScrollBox* pane = installedHost->PropertiesPane()) return pane;
    }
    if (!standInPane) {
        standInPane = new TPatternedScrollBox;
        standInPane->setWindowTitle(QStringLiteral("Contraptions"));
        standInPane->SetTileShiftPercent(50.0f);
        standInPane->resize(720, 480);
        standInPane->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    if (!standInPane->isVisible()) standInPane->show();
    return standInPane;
}

TRealTimeEngine* ContraptionWindowEngine() { return installedHost ? installedHost->Engine() : nullptr; }

void PXContraptionWindowHost::RemoveAutomationChannel(PXPropertyController& controller)
{
    PXUnderGraphLock(controller.GetContraption().GetSignalProcessor(), [&] { controller.ClearAutomation(); });
}
