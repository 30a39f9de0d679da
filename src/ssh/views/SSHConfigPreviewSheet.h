#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "ssh/SSHConfigPreviewModel.h"

#include <QDialog>

#include <functional>

class ElidedLabel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SSHConfigPreviewProbeSection;

// The sheet that shows one SSH profile's generated OpenSSH configuration as it was when the
// sheet opened: the target alias, the number of Host blocks and lines, the probe commands of
// the route's first hop with their results, and the configuration text, which Copy puts on the
// clipboard. Opening it writes nothing; copying or running a probe writes the file first.
// Close (or Escape) calls `onClose`; the presenter closes the sheet.
class SSHConfigPreviewSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 760;
    static constexpr int sheetHeight = 640;

    SSHConfigPreviewSheet(const SSHConnectionProfile &profile, TerminalVisualSkin skin, std::function<void()> onClose,
                          QWidget *parent = nullptr);

    SSHConfigPreviewModel &model() { return m_model; }

    // What is shown, for tests that look at the sheet as a person would.
    ElidedLabel *targetAliasTile() const { return m_targetAlias; }
    QLabel *hostBlocksTile() const { return m_hostBlocks; }
    QLabel *linesTile() const { return m_lines; }
    SSHConfigPreviewProbeSection *probeSection() const { return m_probes; }
    QPlainTextEdit *configurationText() const { return m_config; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *closeButton() const { return m_close; }

    void reject() override;

private:
    QWidget *makeStatistics(TerminalVisualSkin skin);
    QWidget *makeConfigurationText();
    void refresh();

    SSHConfigPreviewModel m_model;
    std::function<void()> m_onClose;
    ElidedLabel *m_targetAlias = nullptr;
    QLabel *m_hostBlocks = nullptr;
    QLabel *m_lines = nullptr;
    SSHConfigPreviewProbeSection *m_probes = nullptr;
    QPlainTextEdit *m_config = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_close = nullptr;
};
