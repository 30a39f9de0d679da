#pragma once

#include <QPointer>
#include <QScrollArea>

class AboutPenguinAnimationView;
class QLabel;
class QToolButton;
class TerminalPreferences;

// The About window's content: the animation beside the application's name, version, a
// short summary and a link to the maker's home page, coloured by the current skin and
// following it live.
class AboutView : public QScrollArea
{
    Q_OBJECT

public:
    static inline const QString homePage = QStringLiteral("https://tidewell.app/");

    explicit AboutView(TerminalPreferences &preferences, QWidget *parent = nullptr);

    AboutPenguinAnimationView *animationView() const { return m_animation; }
    QToolButton *homePageLink() const { return m_homePageLink; }

private:
    void applySkin();

    QPointer<TerminalPreferences> m_preferences;
    AboutPenguinAnimationView *m_animation = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_summary = nullptr;
    QToolButton *m_homePageLink = nullptr;
};
