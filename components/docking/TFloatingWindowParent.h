#pragma once

#include <QPointer>
#include <QWidget>

// The small tool window (Qt::Tool, frameless, never taking the focus) that carries one floating
// bar above its form. The bar fills it; its geometry on screen is the bar's floating bounds.
class TFloatingWindowParent : public QWidget {
    Q_OBJECT

public:
    explicit TFloatingWindowParent(QWidget* hostForm);
    ~TFloatingWindowParent() override;

    QPointer<QWidget> HostForm;  // the form the floating bar belongs to
    bool ShouldShow = false;     // what the bar's visibility rule last decided
    bool Destroying() const { return FDestroying; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool FDestroying = false;
};
