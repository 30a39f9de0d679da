#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

class AIExplainRequest;
class TerminalPreferences;
struct TerminalCommandBlock;

// The command inspector's explain panel state: which block's explanation is being asked for,
// in which tab, its command, the text streamed in so far and the error of the last request. At
// most one request runs; another explain while it runs is dropped. Main thread only.
class AIExplainPanelModel : public QObject
{
    Q_OBJECT

public:
    // What the panel shows, derived from the fields in this order.
    enum class Display { hidden, failed, explaining, waiting };

    explicit AIExplainPanelModel(QObject *parent = nullptr);

    std::optional<QUuid> explainingBlockID() const { return m_explainingBlockID; }
    const QString &explainedCommand() const { return m_explainedCommand; }
    // The explained command as the panel shows it: masked while secrets are to be.
    QString shownCommand() const;
    // Set by the inspector's redaction switch; on at first.
    void setMasksSecrets(bool on);
    const QString &explanation() const { return m_explanation; }
    const QString &error() const { return m_error; }
    bool isRunning() const { return m_explainingBlockID.has_value(); }
    Display display() const;

    // Asks the configured provider to explain the block, with its context text (already built
    // in the inspector's scope); dropped while a request runs.
    void explainBlock(const TerminalCommandBlock &block, const QString &contextText,
                      const TerminalPreferences &preferences);
    // Clears the texts; only offered while no request runs.
    void close();
    // The tab the inspector shows now. The panel belongs to the tab that was shown when its
    // explanation was asked for, and is hidden while another tab is shown.
    void setShownTab(QObject *tab);

signals:
    void changed();

private:
    void requestEnded(const QString &answer);
    void requestFailed(const QString &message);

    std::optional<QUuid> m_explainingBlockID;
    QString m_explainedCommand;
    bool m_masksSecrets = true;
    QString m_explanation;
    QString m_error;
    QPointer<AIExplainRequest> m_request;
    QPointer<QObject> m_shownTab;
    QPointer<QObject> m_explainedTab;
};
