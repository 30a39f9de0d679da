#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QPlainTextEdit;

// Watches every key press of the application while the AI command composer is on screen,
// ahead of normal delivery: Return in the focused composer field sends the request and
// Shift+Return puts a line break at the cursor (replacing a selection); both are swallowed.
// Other keys, other windows and an unfocused field are left alone. Lives exactly as long as
// the composer.
class AICommandComposerKeyMonitor : public QObject
{
    Q_OBJECT

public:
    AICommandComposerKeyMonitor(QPlainTextEdit *field, std::function<void()> onSubmit, QObject *parent = nullptr);
    ~AICommandComposerKeyMonitor() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QPlainTextEdit> m_field;
    std::function<void()> m_onSubmit;
};
