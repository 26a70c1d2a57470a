#include "TMixerChannels.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

#include "KWQLKnob.h"
#include "TContraptionForm.h"
#include "TContraptionFormGeometry.h"

KWQLKnob* AddChannelKnob(TContraptionForm& form, const KWQLKnob& first, int k, const char* property)
{
    auto* knob = new KWQLKnob(&form);
    knob->setObjectName(first.objectName() + QStringLiteral("_%1").arg(k));
    knob->setGeometry(first.geometry().translated(kMixerChannelPitch * k, 0));
    knob->SetMin(0.0);
    knob->SetMax(1.0);
    knob->SetFrequency(first.GetFrequency());
    form.BindKnob(knob, property);
    return knob;
}

QLabel* AddChannelLabel(TContraptionForm& form, const QLabel& first, int k, const QString& caption)
{
    auto* label = new QLabel(&form);
    label->setObjectName(first.objectName() + QStringLiteral("_%1").arg(k));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(first.alignment());
    label->setGeometry(first.geometry().translated(kMixerChannelPitch * k, 0));
    label->setText(caption);
    return label;
}

void FitMixerWidth(TContraptionForm& form, const KWQLKnob& lastKnob)
{
    // The knob's left edge in the form resource's client coordinates, past the window's frame.
    const int left = lastKnob.x() - TContraptionForm::kFrame;
    form.resize(SnapFormBounds(QRect(0, 0, left + kMixerChannelPitch, form.height()), 0, 0).size());
}

void FitChannelCaptions(const std::vector<QLabel*>& captions)
{
    if (captions.empty()) return;
    constexpr int gap = 4;  // pixels kept between neighbouring captions
    constexpr int smallest = 8;
    QFont font = captions.front()->font();
    const auto widest = [&captions](const QFont& f) {
        const QFontMetrics metrics(f);
        int w = 0;
        for (const QLabel* l : captions) w = std::max(w, metrics.horizontalAdvance(l->text()));
        return w;
    };
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const int original = size;
    font.setPixelSize(size);
    while (widest(font) > kMixerChannelPitch - gap && size > smallest) font.setPixelSize(--size);
    if (size == original) return;
    for (QLabel* l : captions) l->setFont(font);
}
