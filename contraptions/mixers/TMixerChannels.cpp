#include "TMixerChannels.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

#include "KWCaptionFit.h"
#include "KWQLKnob.h"
#include "PXCaptionLayout.h"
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
    // The knobs stand at the channel pitch; captions find their room around them.
    for (KWQLKnob* knob : form.findChildren<KWQLKnob*>(QString(), Qt::FindDirectChildrenOnly)) KeepPlaceWhileFitting(knob);
}

void FitChannelCaptions(const std::vector<QLabel*>& captions)
{
    if (captions.size() < 2) return;
    constexpr int gap = 4;  // pixels kept between neighbouring captions
    // Neighbours stand one pitch apart, each centred on its channel: they run into each other when
    // half of each text and the gap need more than the pitch. The whole row takes the narrowing the
    // closest pair needs, so that every channel's caption reads alike.
    const auto crowded = [&captions](const QFont& font) {
        const QFontMetrics fm(font);
        for (size_t k = 1; k < captions.size(); ++k) {
            const int pair = fm.horizontalAdvance(captions[k - 1]->text()) + fm.horizontalAdvance(captions[k]->text());
            if ((pair + 1) / 2 + gap > kMixerChannelPitch) return true;
        }
        return false;
    };
    const QFont font = KWNarrowedWhile(captions.front()->font(), crowded);
    if (font == captions.front()->font()) return;
    for (QLabel* l : captions) l->setFont(font);
}
