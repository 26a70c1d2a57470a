/*
 * Adapts the Qt clipboard to the host's plain-text clipboard interface.
 */
#include "PXQtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

std::optional<std::string> PXQtClipboard::GetText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Missing or non-text contents give no value rather than an empty string.
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

void PXQtClipboard::SetText(const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); }
