#include "settings/views/SettingsWindow.h"

#include "settings/views/SettingsView.h"

#include <QShortcut>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(SettingsView *view, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint)
    , m_view(view)
{
    setObjectName(QStringLiteral("SettingsWindow"));
    // The main window decides when the application ends; an open settings window does not
    // keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    setFixedSize(SettingsView::contentSize);
    // A shortcut sees the key before the focused control, and a control that wants Escape
    // for itself (a recorder while it records) claims it first.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (onEscape)
            onEscape();
    });
}
