#pragma once

#include <QStatusBar>
#include <QString>

#include <functional>
#include <vector>

// A status bar of fixed-width panels, each with a text; an owner-drawn panel is painted by
// OnDrawPanel instead. UI thread.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // Appends a panel `width` pixels wide.
    void AddPanel(int width, bool ownerDraw);
    int PanelCount() const { return static_cast<int>(panels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    QWidget* PanelWidget(int index) const;

    std::function<void(TStatusBar* sender, int panel, QPainter& painter, const QRect& rect)> OnDrawPanel;

private:
    class Panel;
    std::vector<Panel*> panels;
};
