#pragma once

#include <QWidget>

#include <functional>

class SettingsView;

// The settings window: a fixed-size window around SettingsView. A plain Escape (no Shift,
// Ctrl or Alt) runs `onEscape` instead of reaching the controls, unless a control claims it
// (a shortcut recorder that records, an open menu) or a dialog of the window is in front.
// Closing only hides the window.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(SettingsView *view, QWidget *parent = nullptr);

    SettingsView *view() const { return m_view; }
    std::function<void()> onEscape;

private:
    SettingsView *m_view;
};
