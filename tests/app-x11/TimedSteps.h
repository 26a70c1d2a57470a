#pragma once

#include <gtest/gtest.h>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

using Steps = std::vector<std::function<bool()>>;

// `first`, then `next`.
inline Steps Then(Steps first, const Steps& next)
{
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

// Steps run one after the other from a timer, so that they go on inside the modal loops that the
// events themselves start (menus, dialogs). A step that answers false (a window it needs is not
// up yet) is tried again at the next tick, up to `patience` times, then passed over so that the
// last steps still close what is open.
inline void RunSteps(const Steps& steps, int patience = 60)
{
    size_t next = 0;
    int tries = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next >= steps.size()) return;
        if (steps[next]() || ++tries >= patience) {
            ++next;
            tries = 0;
        }
        if (next >= steps.size()) timer.stop();
    });
    timer.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next >= steps.size(); }, 60000));
    QTest::qWait(300);
}
