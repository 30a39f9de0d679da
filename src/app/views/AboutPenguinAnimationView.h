#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>

// The About window's small looping animation: every 65 ms the next frame, after the last
// one the first again. The clock runs only while the view is shown.
class AboutPenguinAnimationView : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds frameInterval{65};

    explicit AboutPenguinAnimationView(int frameCount, QWidget *parent = nullptr);

    int frameIndex() const { return m_frameIndex; }
    int frameCount() const { return m_frameCount; }
    // The name of the frame on show ("PenguinWalkAbout07").
    QString currentFrameName() const;
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void advance();

    const int m_frameCount;
    int m_frameIndex = 0;
    QTimer m_timer;
};
