#pragma once

#include <QWidget>

class TCustomToolbar;

// The separator that splits a toolbar into groups: an etched line across the row (or nothing
// when Blank). Presses on it fall through to the toolbar, which starts a drag.
class TToolbarSep : public QWidget {
    Q_OBJECT

public:
    // Throws EInvalidOperation when `parent` is not a toolbar.
    explicit TToolbarSep(QWidget* parent);

    // Null or a toolbar; anything else raises EInvalidOperation.
    void SetParent(QWidget* parent);

    bool Blank() const { return FBlank; }
    void SetBlank(bool value);
    int SizeHorz() const { return FSizeHorz; }  // length along a horizontal row, at least 1
    void SetSizeHorz(int value);
    int SizeVert() const { return FSizeVert; }  // length along a vertical row, at least 1
    void SetSizeVert(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void RelayoutParent();

    bool FBlank = false;
    int FSizeHorz = 6;
    int FSizeVert = 6;
};
