#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Answers the application-modal message boxes that code under test runs with exec(): each
// box that appears is recorded (its text and informative text) and the button with the next
// scripted title is clicked.
class ModalAnswerer : public QObject
{
public:
    struct Seen {
        QString text;
        QString informativeText;
        QMessageBox::Icon icon;
        QString windowTitle;
    };

    explicit ModalAnswerer(QStringList buttonTitles)
        : m_titles(std::move(buttonTitles))
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] { answer(); });
        m_poll.start();
    }

    QList<Seen> seen;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_lastBox || m_titles.isEmpty())
            return;
        m_lastBox = box;
        seen.append({box->text(), box->informativeText(), box->icon(), box->windowTitle()});
        const QString title = m_titles.takeFirst();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == title) {
                button->click();
                return;
            }
        }
        box->reject();
    }

    QStringList m_titles;
    QTimer m_poll;
    QMessageBox *m_lastBox = nullptr;
};

// Answers each application-modal message box that appears from the keyboard, as a person
// pressing `key` (Return, Escape) would; records each box's text.
class ModalKeyAnswerer : public QObject
{
public:
    explicit ModalKeyAnswerer(Qt::Key key)
        : m_key(key)
    {
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_lastBox || !box->isVisible())
                return;
            m_lastBox = box;
            seen.append(box->text());
            QTest::keyClick(box, m_key);
        });
        m_poll.start();
    }

    QStringList seen;

private:
    Qt::Key m_key;
    QTimer m_poll;
    QMessageBox *m_lastBox = nullptr;
};
