#pragma once

#include "platform/AppcastFeed.h"

#include <QDialog>

class QPushButton;
class QTextBrowser;

// Offers a newer release: its version beside this one, its notes, and a button that opens
// its download page in the browser. Nothing is downloaded here.
class UpdateOfferDialog : public QDialog
{
    Q_OBJECT

public:
    UpdateOfferDialog(const AppcastItem &item, const QString &currentVersion, QWidget *parent = nullptr);

    const AppcastItem &item() const { return m_item; }
    QTextBrowser *notesView() const { return m_notes; }
    QPushButton *downloadButton() const { return m_download; }

signals:
    // Emitted with the address handed to the browser.
    void linkOpened(const QUrl &url);

private:
    void openLink(const QUrl &url);

    AppcastItem m_item;
    QTextBrowser *m_notes = nullptr;
    QPushButton *m_download = nullptr;
};
