#pragma once

#include <QWidget>

class QVBoxLayout;
class RecommendationBlacklist;
class SettingsLabel;
class TerminalPreferences;

// The hidden recommendations: the quick-path folders and the learned commands the user chose
// never to be offered, each with a button that offers it again. The lists are read from their
// stores each time the view comes on screen and after each removal.
class RecommendationBlacklistManagerView : public QWidget
{
    Q_OBJECT

public:
    explicit RecommendationBlacklistManagerView(TerminalPreferences &preferences, QWidget *parent = nullptr);

    RecommendationBlacklist &blacklist() const { return *m_blacklist; }
    // The entries shown in the folders and commands lists.
    QStringList shownPaths() const;
    QStringList shownCommands() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Section {
        QVBoxLayout *rows;
        SettingsLabel *empty;
    };

    Section addSection(const QString &headerKey, const QString &emptyKey);
    void rebuild();
    void fill(const Section &section, const QStringList &entries, void (RecommendationBlacklist::*remove)(const QString &));
    static QStringList entriesOf(const Section &section);

    TerminalPreferences &m_preferences;
    RecommendationBlacklist *m_blacklist;
    QVBoxLayout *m_column;
    Section m_paths;
    Section m_commands;
};
