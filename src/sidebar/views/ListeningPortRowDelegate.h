#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "sidebar/LocalListeningPort.h"
#include "sidebar/views/SymbolPixmapCache.h"

#include <QStyledItemDelegate>

#include <optional>

class LocalListeningPortListModel;

// Draws the task panel's listening ports without a widget per port: ":port", its service,
// the process and its pid; the address as lsof printed it (two lines at most); the process's
// folder; and the buttons that open the port in the browser, copy the address and type a
// kill command for the process, with the protocol at the end.
class ListeningPortRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Space under every row, as between the rows of a column.
    static constexpr int rowGap = 8;

    enum class Button { open, copy, kill };

    ListeningPortRowDelegate(const LocalListeningPortListModel &model, TerminalVisualSkin skin, QObject *parent = nullptr);

    void setSkin(TerminalVisualSkin skin);

    // Where the parts of a row lie inside the row's rectangle, and what they show.
    struct RowLayout {
        QRect card;
        int baseline = 0;
        QRect port;
        QRect service;
        QRect process;
        QRect pid;
        QRect endpoint;
        QRect folder;
        QRect open;
        QRect copy;
        QRect kill;
        QRect protocol;
        QString portText;
        QString serviceText;
        QString processText;
        QString shownProcess;
        QString pidText;
        QString shownEndpoint;
        QString folderText;
    };
    RowLayout rowLayout(const QRect &rowRect, const LocalListeningPort &port) const;
    static QRect buttonRect(const RowLayout &layout, Button button);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The help of a button (also its accessible name).
    static QString buttonHelp(Button button);

    int rowHeight(const LocalListeningPort &port, int width) const;

private:
    // What every row's height is made of, for the application's font it was measured with:
    // the list asks for every row's height whenever its rows change.
    struct Metrics {
        QFont font;
        int ascent = 0;
        int descent = 0;
        int endpointLine = 0;
        int folderLine = 0;
        QFontMetrics endpoint{QFont()};
    };
    const Metrics &metrics() const;

    const LocalListeningPortListModel &m_model;
    TerminalVisualSkin m_skin;
    mutable SymbolPixmapCache m_symbols;
    mutable std::optional<Metrics> m_metrics;
};
