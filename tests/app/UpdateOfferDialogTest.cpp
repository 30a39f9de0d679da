/*
 * Shows an offered release in the dialog and records which addresses reach QDesktopServices when
 * its links and its download button are used.
 */
#include "app/views/UpdateOfferDialog.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>

namespace {

// Receives what the dialog hands to the browser, instead of a real browser.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

TEST(UpdateOfferDialog, ShowsTheNotesAndOpensOnlyWebAddresses)
{
    BrowserStandIn browser;
    // "file" is registered too, so that a file link let through by the dialog would show up in the
    // list instead of reaching the desktop.
    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::setUrlHandler(scheme, &browser, "open");

    AppcastItem item;
    item.version = "1.300.0";
    item.notes = "<p>Tabs keep <b>scrollback</b>.</p><a href=\"file:///etc/passwd\">x</a>"
                 "<a href=\"https://example.com/changes\">changes</a>";
    item.downloadURL = QUrl("https://downloads.example.com/tidewell-1.300.0.tar.gz");
    UpdateOfferDialog dialog(item, "1.243.0");
    ASSERT_NE(dialog.notesView(), nullptr);
    EXPECT_TRUE(dialog.notesView()->toPlainText().contains("Tabs keep scrollback."));

    // The signal is emitted by hand in place of a mouse click on the link.
    emit dialog.notesView()->anchorClicked(QUrl("file:///etc/passwd"));
    emit dialog.notesView()->anchorClicked(QUrl("https://example.com/changes"));
    dialog.downloadButton()->click();
    // Comparing the whole list checks the order and also that the file address is absent.
    EXPECT_EQ(browser.opened, (QList<QUrl>{QUrl("https://example.com/changes"), item.downloadURL}));

    for (const char *scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace

#include "UpdateOfferDialogTest.moc"
