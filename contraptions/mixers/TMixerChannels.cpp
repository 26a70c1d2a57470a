#include "TMixerChannels.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

#include "KWCaptionFit.h"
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
    // The widest caption sets the narrowing, so that every channel's caption reads alike.
    const QLabel* widest = captions.front();
    for (const QLabel* l : captions)
        if (l->fontMetrics().horizontalAdvance(l->text()) > widest->fontMetrics().horizontalAdvance(widest->text()))
            widest = l;
    const QFont font = KWNarrowedToFit(widest->font(), widest->text(), kMixerChannelPitch - gap);
    if (font == widest->font()) return;
    for (QLabel* l : captions) l->setFont(font);
}
