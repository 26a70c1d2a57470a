/*
 * Holds pieces the step-sequencer windows share: bit rotations that reframe a pattern word, the
 * row of beat labels above a grid, and the glyph arrow buttons. None of them keeps state. Each
 * adds widgets through the form's Add.
 */
#include "TSequencerWindowParts.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "KWGlyphs.h"
#include "TContraptionForm.h"

namespace {

// Returns all ones for 32 steps, since shifting 1u by 32 is undefined. For example, 16 steps gives
// 0xffff.
uint32_t StepMask(int steps) { return steps >= 32 ? 0xffffffffu : (1u << steps) - 1u; }

}  // namespace

uint32_t ReframeStepsLeft(uint32_t word, int steps)
{
    const uint32_t mask = StepMask(steps);
    // Each bit moves down one place and step 0 wraps to the top step. With 4 steps, 0b0011 becomes
    // 0b1001.
    return ((word >> 1) & (mask >> 1)) | ((word & 1u) ? 1u << (steps - 1) : 0u);
}

uint32_t ReframeStepsRight(uint32_t word, int steps)
{
    const uint32_t mask = StepMask(steps);
    // The inverse of the left move. With 4 steps, 0b1001 becomes 0b0011, the top step wrapping to
    // 0.
    return ((word << 1) & mask) | (((word >> (steps - 1)) & 1u) ? 1u : 0u);
}

void AddBeatMarks(TContraptionForm* form, int left, int top, int columns, int pitch, int every)
{
    // Adds one label per `every` columns, with its beat number cycling 1 to 4. For example, 32
    // columns every 4 give eight labels: "| 1" to "| 4" twice.
    for (int c = 0, beat = 0; c < columns; c += every, beat = (beat + 1) % 4) {
        const QString text = QStringLiteral("| %1").arg(beat + 1);
        const QByteArray name = QStringLiteral("BeatLabel%1").arg(c / every + 1).toLatin1();
        auto* label = form->Add<QLabel>(name.constData(), {left + c * pitch, top, every * pitch, 14}, text);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
}

QPushButton* AddArrowButton(TContraptionForm* form, const char* name, int left, int top, int width, int height,
                            char glyph)
{
    auto* button = form->Add<QPushButton>(name, {left, top, width, height});
    QFont glyphs = button->font();
    glyphs.setFamily(QStringLiteral("Marlett"));
    const qreal ratio = form->devicePixelRatioF();
    // Drawn at the device pixel ratio, so the 12-pixel glyph stays sharp on scaled screens.
    QPixmap picture(QSize(12, 12) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        KWPaintCaption(p, QRect(0, 0, 12, 12), QString(QLatin1Char(glyph)), glyphs,
                       button->palette().color(QPalette::ButtonText));
    }
    button->setIcon(QIcon(picture));
    button->setIconSize({12, 12});
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}
