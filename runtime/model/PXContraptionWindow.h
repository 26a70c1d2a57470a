#pragma once

#include <string>

class TContraptionFormState;

// What the runtime needs of a contraption's open window. The contraption window base of the
// application implements it; the runtime never sees Qt.
class PXContraptionWindow {
public:
    // Closing or deleting the window tells its state through TContraptionFormState::FormClosed.
    virtual ~PXContraptionWindow() = default;

    // First show of a new window: caption, state, parent pane, show. UI thread.
    virtual void Present(const std::string& caption, TContraptionFormState& state) = 0;
    // Raise the window and scroll the properties pane to it. UI thread.
    virtual void BringToFront() = 0;
    // The window's place (top and left in the pane's scrolled content coordinates). UI thread.
    virtual void StorePosition(int& top, int& left) = 0;
    // A property changed outside the window; `immediate` false only marks it for the next
    // timer refresh. Any thread; with immediate == false it only sets flags.
    virtual void PropertyChanged(int propertyIndex, bool immediate) = 0;
    // `now` true: refresh every control at once (UI thread). False: mark them all for the next
    // timer refresh; any thread (the preset controller calls it on the audio thread).
    virtual void RequestRefresh(bool now) = 0;
};
