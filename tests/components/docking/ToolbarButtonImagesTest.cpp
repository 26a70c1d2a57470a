// Toolbar buttons: image-list glyphs, the picture of every drawing state, the shared glyph lists,
// and dialog keys and caption accelerators acted on through the button's window.
#include "TGlyphList.h"
#include "TImageList.h"
#include "TToolbarButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

QImage Solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// 8 x 8 image: magenta background (masked out) with a 4 x 4 block of `ink` at (2, 2).
QImage Block(QRgb ink)
{
    QImage img = Solid(8, 8, qRgb(255, 0, 255));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) img.setPixel(x, y, ink);
    return img;
}

TEST(ImageList, EquallySizedImagesWithOneBitMasks)
{
    TImageList list(8, 8);
    int changes = 0;
    QObject::connect(&list, &TImageList::Changed, [&] { ++changes; });
    EXPECT_EQ(list.AddMasked(Block(qRgb(255, 0, 0)), qRgb(255, 0, 255)), 0);
    EXPECT_EQ(list.Add(Solid(9, 8, qRgb(1, 2, 3))), -1);  // wrong size: refused, nothing changes
    QImage half(8, 8, QImage::Format_ARGB32);
    half.fill(qRgba(0, 0, 255, 100));  // below half alpha: transparent, never blended
    half.setPixel(0, 0, qRgba(0, 0, 255, 200));
    EXPECT_EQ(list.Add(half), 1);
    EXPECT_EQ(list.AddStrip(QImage(Block(qRgb(0, 255, 0))).copy(0, 0, 8, 8), qRgb(255, 0, 255)), 1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list.Image(0).pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
    EXPECT_EQ(list.Image(1).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(list.Image(1).pixel(1, 0)), 0);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Image(1).pixel(3, 3), qRgb(0, 255, 0));  // later images move down
    EXPECT_TRUE(list.Image(2).isNull());
    EXPECT_TRUE(list.Image(-1).isNull());

    // Glyph lists keep indexes: a freed slot is the next one taken.
    TGlyphList glyphs(8, 8);
    EXPECT_EQ(glyphs.AddGlyph(QImage()), -1);  // not the list's size
    const int a = glyphs.AddGlyph(Block(qRgb(1, 1, 1)));
    const int b = glyphs.AddGlyph(Block(qRgb(2, 2, 2)));
    const int c = glyphs.AddGlyph(Block(qRgb(3, 3, 3)));
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
    glyphs.DeleteGlyph(b);
    EXPECT_EQ(glyphs.UsedCount(), 2);
    EXPECT_EQ(glyphs.Image(c).pixel(3, 3), qRgb(3, 3, 3));  // unmoved
    EXPECT_EQ(glyphs.AddGlyph(Block(qRgb(4, 4, 4))), 1);
    EXPECT_EQ(glyphs.Count(), 3);
}

// A 23 x 22 flat opaque button with its glyph at the content origin (margin 0) so that a glyph
// pixel lands at a known place: content (1, 1), shifted by (1, 1) when down.
struct GlyphButton {
    QWidget parent;
    TToolbarButton* button = new TToolbarButton(&parent);
    GlyphButton()
    {
        parent.resize(60, 40);
        button->SetMargin(0);
        button->SetDisplayMode(dmGlyphOnly);
        button->ShowBorderWhenInactive = true;
    }
    QRgb GlyphPixel(QPoint inGlyph)
    {
        const QImage img = button->grab().toImage();
        const bool down = button->State() == dsDown || button->State() == dsExclusive;
        const int gy = (20 - 8 + 1) / 2;  // glyph centred vertically in the 20-pixel content
        return img.pixel(QPoint(1, 1 + gy) + inGlyph + (down ? QPoint(1, 1) : QPoint(0, 0))) & 0xFFFFFFu;
    }
};

enum class Drive { None, Disable, Press, Exclusive, Hover };

void Put(TToolbarButton& b, Drive d)
{
    switch (d) {
    case Drive::None:
        break;
    case Drive::Disable:
        b.setEnabled(false);
        break;
    case Drive::Press: {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
        break;
    }
    case Drive::Exclusive:
        b.SetGroupIndex(1);
        b.SetDown(true);
        break;
    case Drive::Hover: {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&b, &e);
        break;
    }
    }
}

TEST(ToolbarButton, EveryDrawingStateShowsItsGlyphImage)
{
    // A strip of five: up, disabled, down, exclusive, hot, each a block of its own colour.
    const QRgb colours[5] = {qRgb(200, 0, 0), qRgb(0, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};
    QImage strip = Solid(40, 8, qRgb(255, 0, 255));
    for (int i = 0; i < 5; ++i)
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 6; ++x) strip.setPixel(i * 8 + x, y, colours[i]);
    struct Case {
        Drive drive;
        TButtonDrawState state;
        int numGlyphs;
        QRgb expected;  // at (3, 3) of the glyph
    } cases[] = {
        {Drive::None, dsUp, 5, colours[0]},
        {Drive::Disable, dsDisabled, 5, colours[1]},
        {Drive::Press, dsDown, 5, colours[2]},
        {Drive::Exclusive, dsExclusive, 5, colours[3]},
        {Drive::Hover, dsHot, 5, colours[4]},
        // States beyond the strip show the up image.
        {Drive::Hover, dsHot, 4, colours[0]},
        {Drive::Exclusive, dsExclusive, 3, colours[0]},
    };
    for (const Case& c : cases) {
        GlyphButton g;
        g.button->SetGlyph(strip.copy(0, 0, 8 * c.numGlyphs, 8));
        ASSERT_EQ(g.button->NumGlyphs(), c.numGlyphs);
        Put(*g.button, c.drive);
        ASSERT_EQ(g.button->State(), c.state);
        EXPECT_EQ(g.GlyphPixel({3, 3}), c.expected & 0xFFFFFFu) << c.state << " " << c.numGlyphs;
    }
}

TEST(ToolbarButton, ImageListGlyphs)
{
    TImageList images(8, 8);
    images.AddMasked(Block(qRgb(200, 0, 0)), qRgb(255, 0, 255));
    images.AddMasked(Block(qRgb(0, 0, 200)), qRgb(255, 0, 255));
    const QRgb face = QApplication::palette().color(QPalette::Button).rgb() & 0xFFFFFFu;
    // A disabled button draws with the disabled colours of its palette.
    const QRgb shadow = QApplication::palette().color(QPalette::Disabled, QPalette::Dark).rgb() & 0xFFFFFFu;
    const QRgb highlight = QApplication::palette().color(QPalette::Disabled, QPalette::Light).rgb() & 0xFFFFFFu;
    struct Case {
        int index;
        Drive drive;
        bool withGlyph;  // a Glyph is also set (green)
        QRgb inside;     // at (3, 3)
        QRgb outside;    // at (0, 0): transparent shows the face
    } cases[] = {
        {0, Drive::None, false, qRgb(200, 0, 0), face},
        {1, Drive::Hover, false, qRgb(0, 0, 200), face},      // one image for every state
        {1, Drive::Press, false, qRgb(0, 0, 200), face},
        {0, Drive::Disable, false, shadow, face},               // embossed from the list image's mask
        {-1, Drive::None, true, qRgb(0, 200, 0), face},         // no index: the Glyph
        {7, Drive::None, true, qRgb(0, 200, 0), face},          // index outside the list: the Glyph
        {-1, Drive::None, false, face, face},                   // nothing to draw
    };
    for (const Case& c : cases) {
        GlyphButton g;
        if (c.withGlyph) g.button->SetGlyph(Block(qRgb(0, 200, 0)));
        g.button->SetImages(&images);
        g.button->SetImageIndex(c.index);
        EXPECT_EQ(g.button->NumGlyphs(), 1);
        Put(*g.button, c.drive);
        EXPECT_EQ(g.GlyphPixel({3, 3}), c.inside & 0xFFFFFFu) << c.index;
        EXPECT_EQ(g.GlyphPixel({0, 0}), c.outside & 0xFFFFFFu) << c.index;
        if (c.drive == Drive::Disable) {
            EXPECT_EQ(g.GlyphPixel({6, 6}), highlight);  // highlight at (1, 1)
        }
    }

    // The change link: a changed image is shown at once; a freed list is dropped.
    GlyphButton g;
    auto list = std::make_unique<TImageList>(8, 8);
    list->AddMasked(Block(qRgb(200, 0, 0)), qRgb(255, 0, 255));
    g.button->SetImages(list.get());
    g.button->SetImageIndex(0);
    EXPECT_EQ(g.GlyphPixel({3, 3}), qRgb(200, 0, 0) & 0xFFFFFFu);
    g.button->SetNumGlyphs(3);
    EXPECT_EQ(g.button->NumGlyphs(), 1);
    list->Replace(0, Block(qRgb(0, 150, 0)));
    EXPECT_EQ(g.GlyphPixel({3, 3}), qRgb(0, 150, 0) & 0xFFFFFFu);
    list.reset();
    EXPECT_EQ(g.button->Images(), nullptr);
    EXPECT_EQ(g.GlyphPixel({3, 3}), face);
}

TEST(ToolbarButton, GlyphPicturesShareListsBySize)
{
    const int before = TGlyphCache::ListCount();
    {
        GlyphButton a, b;
        a.button->SetGlyph(Block(qRgb(10, 0, 0)));
        b.button->SetGlyph(Block(qRgb(20, 0, 0)));
        a.button->grab();
        b.button->grab();
        ASSERT_NE(a.button->ButtonGlyph().StateList(), nullptr);
        EXPECT_EQ(a.button->ButtonGlyph().StateList(), b.button->ButtonGlyph().StateList());
        EXPECT_NE(a.button->ButtonGlyph().CachedIndex(dsUp), b.button->ButtonGlyph().CachedIndex(dsUp));
        EXPECT_EQ(TGlyphCache::ListCount(), before + 1);
        b.button->setEnabled(false);
        b.button->grab();  // the disabled picture goes to the list a pixel wider and higher
        EXPECT_EQ(b.button->ButtonGlyph().DisabledList()->Width(), 9);
        EXPECT_EQ(TGlyphCache::ListCount(), before + 2);
        // A new glyph drops the button's pictures; the shared list stays for the other button.
        b.button->SetGlyph(Block(qRgb(30, 0, 0)));
        EXPECT_EQ(b.button->ButtonGlyph().CachedIndex(dsUp), -1);
        EXPECT_EQ(TGlyphCache::ListCount(), before + 1);
        EXPECT_EQ(a.GlyphPixel({3, 3}), qRgb(10, 0, 0) & 0xFFFFFFu);
        b.button->setEnabled(true);
        EXPECT_EQ(b.GlyphPixel({3, 3}), qRgb(30, 0, 0) & 0xFFFFFFu);
    }
    EXPECT_EQ(TGlyphCache::ListCount(), before);
}

TEST(ToolbarButton, CancelDefaultAndCaptionAccelerators)
{
    EXPECT_EQ(TToolbarButton::CaptionAccelerator("&Open"), QChar('O'));
    EXPECT_EQ(TToolbarButton::CaptionAccelerator("Save &as"), QChar('A'));
    EXPECT_EQ(TToolbarButton::CaptionAccelerator("R&&D &x"), QChar('X'));
    EXPECT_TRUE(TToolbarButton::CaptionAccelerator("R&&D").isNull());
    EXPECT_TRUE(TToolbarButton::CaptionAccelerator("End&").isNull());

    struct Case {
        const char* what;
        bool cancel, def;
        const char* caption;
        TButtonDisplayMode mode;
        bool enabled;
        bool toEdit;  // the key goes to a focused line edit first
        int key;
        Qt::KeyboardModifiers mods;
        int clicks;
    } cases[] = {
        {"Esc with Cancel", true, false, "", dmBoth, true, false, Qt::Key_Escape, Qt::NoModifier, 1},
        {"Esc without Cancel", false, true, "", dmBoth, true, false, Qt::Key_Escape, Qt::NoModifier, 0},
        {"Enter with Default", false, true, "", dmBoth, true, false, Qt::Key_Return, Qt::NoModifier, 1},
        {"keypad Enter", false, true, "", dmBoth, true, false, Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Shift+Enter", false, true, "", dmBoth, true, false, Qt::Key_Return, Qt::ShiftModifier, 0},
        {"Enter on a disabled button", false, true, "", dmBoth, false, false, Qt::Key_Return, Qt::NoModifier, 0},
        {"Alt+letter", false, false, "&Open", dmBoth, true, false, Qt::Key_O, Qt::AltModifier, 1},
        {"Alt+letter past a line edit", false, false, "&Open", dmBoth, true, true, Qt::Key_O, Qt::AltModifier, 1},
        {"plain letter the window gets", false, false, "&Open", dmTextOnly, true, false, Qt::Key_O, Qt::NoModifier, 1},
        {"plain letter a line edit takes", false, false, "&Open", dmBoth, true, true, Qt::Key_O, Qt::NoModifier, 0},
        {"other letter", false, false, "&Open", dmBoth, true, false, Qt::Key_P, Qt::AltModifier, 0},
        {"glyph only", false, false, "&Open", dmGlyphOnly, true, false, Qt::Key_O, Qt::AltModifier, 0},
        {"Ctrl+letter", false, false, "&Open", dmBoth, true, false, Qt::Key_O, Qt::ControlModifier, 0},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(200, 100);
        auto* bar = new QWidget(&window);
        auto* button = new TToolbarButton(bar);
        auto* edit = new QLineEdit(&window);
        edit->move(0, 50);
        button->Cancel = c.cancel;
        button->Default = c.def;
        button->SetCaption(c.caption);
        button->SetDisplayMode(c.mode);
        button->setEnabled(c.enabled);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        int clicks = 0;
        button->OnClick = [&](TToolbarButton*) { ++clicks; };
        QTest::keyClick(c.toEdit ? static_cast<QWidget*>(edit) : &window, static_cast<Qt::Key>(c.key), c.mods);
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }

    // A hidden button or one whose parent is hidden does nothing.
    QWidget window;
    auto* bar = new QWidget(&window);
    auto* button = new TToolbarButton(bar);
    button->Cancel = true;
    int clicks = 0;
    button->OnClick = [&](TToolbarButton*) { ++clicks; };
    window.show();
    bar->hide();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(clicks, 0);
    bar->show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);

    // In a dialog the Default button gives its ModalResult; a button moved to another window
    // follows that window's keys.
    QDialog dialog;
    auto* ok = new TToolbarButton(&dialog);
    ok->Default = true;
    ok->ModalResult = 7;
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), 7);
    QWidget other;
    other.show();
    button->setParent(&other);
    button->show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(clicks, 2);
}

TEST(ToolbarButton, CaptionAcceleratorIsUnderlined)
{
    auto render = [](const char* caption) {
        QWidget parent;
        TToolbarButton b(&parent);
        b.resize(40, 22);
        b.SetCaption(caption);
        return b.grab().toImage();
    };
    const QImage plain = render("M"), marked = render("&M");
    const QRgb face = QApplication::palette().color(QPalette::Button).rgb();
    int plainInk = 0, markedInk = 0, lost = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const bool p = plain.pixel(x, y) != face, m = marked.pixel(x, y) != face;
            plainInk += p;
            markedInk += m;
            lost += p && !m;
        }
    EXPECT_GT(plainInk, 0);
    EXPECT_GT(markedInk, plainInk);  // the underline, and no "&" drawn
    EXPECT_LE(lost, plainInk / 4);
}

}  // namespace
