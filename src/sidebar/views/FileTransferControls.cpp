/*
 * Turns clicks on three buttons into calls on the workspace and draws the tab's transfer status.
 * Answers to the prompts go out through m_workspace; results come back through the tab's
 * fileTransferStatusChanged, which runs refresh(). No transfer state is kept here: refresh() reads
 * it afresh from the tab. A download asks two questions in turn, the local destination and then
 * the remote path. Workspace and tab are held as QPointers and checked before use after
 * construction, since either may be destroyed before this widget.
 */
#include "sidebar/views/FileTransferControls.h"

#include "host/views/ZModemUploadPanel.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "session/TerminalSession.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/SidebarAlertTone.h"
#include "sidebar/views/FileTransferRemotePathAlert.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/WrappingHStack.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Handed to the styling in setSkin() rather than set in fillButton(), because styleFillButton()
// takes symbol and skin together and has to run again at each change of skin.
const QString uploadSymbol = QStringLiteral("tray.and.arrow.up.fill");
const QString downloadSymbol = QStringLiteral("tray.and.arrow.down.fill");
const QString cancelSymbol = QStringLiteral("xmark.circle.fill");

// The button is made without a parent; the row it is added to takes it over. Its look comes later,
// from setSkin().
QToolButton *fillButton(const QString &objectName, const QString &titleKey, const QString &helpKey)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(L10n::string(titleKey));
    button->setToolTip(L10n::string(helpKey));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

}  // namespace

FileTransferControls::FileTransferControls(TerminalWorkspace &workspace, TerminalSession &tab,
                                           TerminalVisualSkin skin, QWidget *parent)
    : QWidget(parent)
    , m_workspace(&workspace)
    , m_tab(&tab)
    , m_skin(skin)
{
    setObjectName(QStringLiteral("FileTransferControls"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    // The row wraps: at the sidebar's narrowest the three buttons do not fit side by side, and a
    // row that kept them together would widen the whole sidebar list and cut Cancel off at its edge.
    auto *buttonRow = new QWidget;
    auto *buttons = new WrappingHStack(6, 6, buttonRow);
    m_uploadButton = fillButton(QStringLiteral("fileTransferUpload"), QStringLiteral("file_transfer.upload"),
                                QStringLiteral("file_transfer.upload.help"));
    m_downloadButton = fillButton(QStringLiteral("fileTransferDownload"), QStringLiteral("file_transfer.download"),
                                  QStringLiteral("file_transfer.download.help"));
    m_cancelButton = fillButton(QStringLiteral("fileTransferCancel"), QStringLiteral("file_transfer.cancel"),
                                QStringLiteral("file_transfer.cancel.help"));
    buttons->addWidget(m_uploadButton);
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_cancelButton);
    column->addWidget(buttonRow);

    m_statusLine = new QLabel;
    m_statusLine->setObjectName(QStringLiteral("fileTransferStatus"));
    // A failure's reason may name a long path: it wraps at the sidebar's width instead of widening it.
    m_statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_statusLine);
    m_progressBar = new QProgressBar;
    m_progressBar->setObjectName(QStringLiteral("fileTransferProgress"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    column->addWidget(m_progressBar);
    // At most two lines, a file deep in long folders broken where it must and cut with an
    // ellipsis, so it never widens the sidebar.
    m_detailLine = new ClampedLabel(2);
    m_detailLine->setObjectName(QStringLiteral("fileTransferDetail"));
    m_detailLine->setFont(TextStyles::font(TextStyle::caption2));
    column->addWidget(m_detailLine);

    connect(m_uploadButton, &QToolButton::clicked, this, &FileTransferControls::promptUpload);
    connect(m_downloadButton, &QToolButton::clicked, this, &FileTransferControls::promptDownload);
    connect(m_cancelButton, &QToolButton::clicked, this, &FileTransferControls::cancelTransfer);
    // Qt drops this connection when the tab or this widget is destroyed, so neither has to
    // disconnect.
    connect(&tab, &TerminalSession::fileTransferStatusChanged, this, &FileTransferControls::refresh);
    // Has to stay last: setSkin() styles the buttons and both text lines and then calls refresh(),
    // which also sets the progress bar, so every control must exist by now. It also draws the
    // status the tab already has.
    setSkin(skin);
}

void FileTransferControls::setSkin(TerminalVisualSkin skin)
{
    // Stored before refresh() runs below, which reads m_skin for the status line's colour.
    m_skin = skin;
    SidebarStyle::styleFillButton(m_uploadButton, skin, uploadSymbol);
    SidebarStyle::styleFillButton(m_downloadButton, skin, downloadSymbol);
    SidebarStyle::styleFillButton(m_cancelButton, skin, cancelSymbol);
    SidebarStyle::styleNote(m_statusLine, skin);
    SidebarStyle::setTextColor(m_detailLine, TerminalSkinPalette::secondaryText(skin));
    // After the styling, because the status line's colour depends on the transfer as well as the
    // skin: refresh() puts the error tone back on a failed one.
    refresh();
}

QString FileTransferControls::detailText(const TerminalFileTransferProgress &progress)
{
    // A percentage without a file name is not shown as text; such a report falls through to its
    // detail.
    if (progress.fileName) {
        if (!progress.percent)
            return *progress.fileName;
        // The percentage arrives as a fraction of one: 0.125 becomes 12.5, which lround() turns
        // into 13.
        return L10n::format(QStringLiteral("file_transfer.progress.with_percent"), *progress.fileName,
                            std::lround(*progress.percent * 100));
    }
    // With neither a name nor a detail the result is empty, which makes refresh() hide the line.
    return progress.detail.value_or(QString());
}

void FileTransferControls::refresh()
{
    // A tab that is gone counts as one without a status: upload and download are enabled, and
    // cancel, status line, bar and detail are hidden.
    const std::optional<TerminalFileTransferStatus> status = m_tab ? m_tab->fileTransferStatus() : std::nullopt;
    const bool inProgress = status && status->isInProgress();
    m_uploadButton->setEnabled(!inProgress);
    m_downloadButton->setEnabled(!inProgress);
    m_cancelButton->setVisible(inProgress);

    m_statusLine->setVisible(status.has_value());
    if (status) {
        m_statusLine->setText(status->displayText());
        SidebarStyle::setTextColor(m_statusLine, status->phase == TerminalFileTransferPhase::failed
                                                     ? SidebarAlertTones::color(SidebarAlertTone::error)
                                                     : TerminalSkinPalette::secondaryText(m_skin));
    }

    // A report is used only while the transfer runs, so one still held by a finished or failed
    // status shows neither bar nor detail.
    const std::optional<TerminalFileTransferProgress> progress = inProgress ? status->progress : std::nullopt;
    m_progressBar->setVisible(inProgress);
    if (progress && progress->percent) {
        // A thousand steps move the bar more finely than the whole percentages of the text: 0.4256
        // sets it to 426 while the detail line says 43.
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(int(std::lround(*progress->percent * 1000)));
    } else {
        // Busy: no figure to show.
        m_progressBar->setRange(0, 0);
    }
    const QString detail = progress ? detailText(*progress) : QString();
    m_detailLine->setFullText(detail);
    m_detailLine->setVisible(!detail.isEmpty());
}

// Opens a prompt without blocking: open() returns at once and the answer arrives through the
// signals the caller has connected beforehand. The prompt deletes itself once closed, and
// m_prompt, being a QPointer, then turns null without being cleared.
void FileTransferControls::showPrompt(QDialog *prompt)
{
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowModality(Qt::WindowModal);
    m_prompt = prompt;
    prompt->open();
}

void FileTransferControls::promptUpload()
{
    QFileDialog *panel = ZModemUploadPanel::create(window());
    // With `this` as the context, an answer given after these controls have been deleted, as when
    // another tab is selected, reaches nothing. The workspace is checked when the answer comes,
    // not when the panel opens.
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList &files) {
        if (m_workspace && !files.isEmpty())
            m_workspace->uploadFiles(files);
    });
    showPrompt(panel);
}

// The first half of a download: it only settles where the file is saved. Nothing starts until
// askRemotePath() has its answer too.
void FileTransferControls::promptDownload()
{
    auto *panel = new QFileDialog(window(), L10n::string(QStringLiteral("file_transfer.download.save_title")));
    panel->setObjectName(QStringLiteral("fileTransferSavePanel"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile allows a name that does not exist yet, which a save needs.
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("file_transfer.download")));
    panel->selectFile(L10n::string(QStringLiteral("file_transfer.download.default_filename")));
    // The destination is copied into the queued call, since the panel may be gone when it runs;
    // the call is dropped if these controls are destroyed first.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &destination) {
        if (!destination.isEmpty())
            // After this panel has closed: one prompt at a time.
            QMetaObject::invokeMethod(this, [this, destination] { askRemotePath(destination); }, Qt::QueuedConnection);
    });
    showPrompt(panel);
}

void FileTransferControls::askRemotePath(const QString &destination)
{
    auto *alert = new FileTransferRemotePathAlert(window());
    // Reading the alert here is sound although it deletes itself on closing: that deletion waits
    // for the event loop, and accepted is emitted before it.
    connect(alert, &QDialog::accepted, this, [this, alert, destination] {
        const QString remotePath = alert->remotePath();
        // A path of blanks alone comes back empty; then no download starts and the chosen
        // destination is forgotten.
        if (m_workspace && !remotePath.isEmpty())
            m_workspace->downloadFile(remotePath, destination);
    });
    showPrompt(alert);
}

// Only passes the request on. The buttons change when the tab publishes its new status, not here.
void FileTransferControls::cancelTransfer()
{
    if (m_workspace)
        m_workspace->cancelFileTransfer();
}
