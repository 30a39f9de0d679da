/*
 * Builds the window that offers one release: the version texts, then the notes or a button leading
 * to them, then the download and later buttons. The constructor wires everything, and after that
 * the dialog only answers clicks. The download button, the notes button and links inside the notes
 * all go through openLink, which drops an address the feed rules do not allow.
 */
#include "app/views/UpdateOfferDialog.h"

#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Release notes come from the network: they are shown, but nothing they name is loaded
// (no images, no style sheets, no local files).
class ReleaseNotesBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

}  // namespace

UpdateOfferDialog::UpdateOfferDialog(const AppcastItem &item, const QString &currentVersion, QWidget *parent)
    : QDialog(parent)
    , m_item(item)
{
    setWindowTitle(L10n::string(QStringLiteral("update.available.window_title")));
    setObjectName(QStringLiteral("UpdateOfferDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto *title = new QLabel(L10n::format(QStringLiteral("update.available.title"), item.version));
    title->setFont(TextStyles::font(TextStyle::headline));
    // A label left to detect its format would render markup found in the version text.
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);

    auto *message = new QLabel(L10n::format(QStringLiteral("update.available.message"), item.version, currentVersion));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);

    // Notes carried by the item win over its notes address. With neither, nothing is added and
    // notesView() stays null.
    if (!item.notes.isEmpty()) {
        m_notes = new ReleaseNotesBrowser;
        // Keeps the browser from navigating to a clicked link itself, so anchorClicked alone
        // decides what happens.
        m_notes->setOpenLinks(false);
        if (Qt::mightBeRichText(item.notes))
            m_notes->setHtml(item.notes);
        else
            m_notes->setPlainText(item.notes);
        m_notes->setMinimumSize(460, 220);
        connect(m_notes, &QTextBrowser::anchorClicked, this, &UpdateOfferDialog::openLink);
        layout->addWidget(m_notes, 1);
    } else if (!item.releaseNotesURL.isEmpty()) {
        auto *notesLink = new QPushButton(L10n::string(QStringLiteral("update.release_notes")));
        notesLink->setFlat(true);
        // Reads the dialog's own copy, since the constructor's reference may be gone by the time
        // of the click.
        connect(notesLink, &QPushButton::clicked, this, [this] { openLink(m_item.releaseNotesURL); });
        layout->addWidget(notesLink, 0, Qt::AlignLeft);
    }

    auto *buttons = new QDialogButtonBox;
    m_download = buttons->addButton(L10n::string(QStringLiteral("update.download")), QDialogButtonBox::AcceptRole);
    buttons->addButton(L10n::string(QStringLiteral("update.later")), QDialogButtonBox::RejectRole);
    m_download->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        openLink(m_item.downloadURL);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void UpdateOfferDialog::openLink(const QUrl &url)
{
    // Only web addresses go to the browser; a feed cannot make us open files or programs.
    if (!AppcastFeed::isOpenableLink(url))
        return;
    // Announces an address that passed the check, before the desktop is asked. It does not tell
    // whether a browser opened.
    emit linkOpened(url);
    QDesktopServices::openUrl(url);
}
