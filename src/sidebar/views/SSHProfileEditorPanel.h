#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

// A tinted, rounded frame under the SSH profile editor's inputs that previews what the typed
// values mean (the forwards, preflight issues, security warnings). Its rows are rebuilt from
// the edited profile on every change.
class SSHProfileEditorPanel : public QWidget
{
    Q_OBJECT

public:
    SSHProfileEditorPanel(const QColor &tint, int spacing, QWidget *parent = nullptr);

    QVBoxLayout *rows() const { return m_rows; }
    // Removes every row.
    void clear();
    // A label row: the symbol, then a bold title above a wrapping summary, all in `color`.
    void addFinding(const QString &symbol, const QString &title, const QString &summary, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
    QVBoxLayout *m_rows = nullptr;
};
