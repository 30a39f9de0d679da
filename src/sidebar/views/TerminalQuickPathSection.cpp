/*
 * Shows the workspace's recent and frequent directories as rows and carries out what the rows, the
 * add button and the show-more button ask for. Data flows one way: an action calls the workspace,
 * the workspace signals a change, and rebuildLists reads both lists afresh and replaces the rows.
 * No action edits a row directly. Outcomes that need telling go to the alert strip, which sits
 * outside the row layouts and so survives a rebuild. The workspace is held by a guarded pointer,
 * and the methods that use it do nothing once it is gone.
 */
#include "sidebar/views/TerminalQuickPathSection.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "records/TerminalWorkingDirectory.h"
#include "session/TerminalWorkspace.h"
#include "sidebar/views/SidebarAlertStrip.h"
#include "sidebar/views/SidebarStyle.h"
#include "sidebar/views/TerminalQuickPathRow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Limits for the frequent list. With 7 frequent directories the collapsed list shows 3 and the
// button offers 7; expanded it shows all 7.
constexpr qsizetype collapsedFrequentCount = 3;
constexpr qsizetype expandedFrequentCount = 10;
// The show-more button appears from this many available frequent directories on.
constexpr qsizetype showMoreThreshold = 4;

QLabel *heading(const QString &key)
{
    auto *label = new QLabel(L10n::string(key));
    label->setFont(TextStyles::font(TextStyle::caption2, QFont::DemiBold));
    label->setContentsMargins(2, 0, 2, 0);
    return label;
}

}  // namespace

// Builds the fixed frame from top to bottom: add button, alert strip, recent heading and rows,
// empty note, frequent heading and rows, show-more button. The two row layouts start empty and are
// the only parts refilled later.
TerminalQuickPathSection::TerminalQuickPathSection(TerminalWorkspace &workspace, TerminalVisualSkin skin, QWidget *parent)
    : SidebarSection(L10n::string(QStringLiteral("quick_path.section")), QStringLiteral("folder"), skin, true, parent)
    , m_workspace(&workspace)
    , m_folderOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("TerminalQuickPathSection"));
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    m_addButton = new QToolButton;
    m_addButton->setObjectName(QStringLiteral("quickPathAddButton"));
    m_addButton->setText(L10n::string(QStringLiteral("quick_path.add")));
    m_addButton->setToolTip(L10n::string(QStringLiteral("quick_path.add.help")));
    m_addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addRow->addWidget(m_addButton);
    addRow->addStretch(1);
    contentLayout()->addLayout(addRow);

    m_alertStrip = new SidebarAlertStrip(skin);
    contentLayout()->addWidget(m_alertStrip);

    m_recentHeading = heading(QStringLiteral("quick_path.recent"));
    contentLayout()->addWidget(m_recentHeading);
    m_recentRows = new QVBoxLayout;
    m_recentRows->setSpacing(5);
    contentLayout()->addLayout(m_recentRows);
    m_emptyNote = new QLabel(L10n::string(QStringLiteral("quick_path.empty")));
    m_emptyNote->setObjectName(QStringLiteral("quickPathEmpty"));
    contentLayout()->addWidget(m_emptyNote);
    m_frequentHeading = heading(QStringLiteral("quick_path.frequent"));
    contentLayout()->addWidget(m_frequentHeading);
    m_frequentRows = new QVBoxLayout;
    m_frequentRows->setSpacing(5);
    contentLayout()->addLayout(m_frequentRows);
    m_showMoreButton = new QToolButton;
    m_showMoreButton->setObjectName(QStringLiteral("quickPathShowMore"));
    m_showMoreButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_showMoreButton->setAutoRaise(true);
    m_showMoreButton->setCursor(Qt::PointingHandCursor);
    m_showMoreButton->setFont(TextStyles::font(TextStyle::caption2, QFont::Medium));
    m_showMoreButton->setIconSize(QSize(9, 9));
    contentLayout()->addWidget(m_showMoreButton, 0, Qt::AlignLeft);

    connect(m_addButton, &QToolButton::clicked, this, &TerminalQuickPathSection::addQuickPath);
    connect(m_showMoreButton, &QToolButton::clicked, this, &TerminalQuickPathSection::toggleShowsMore);
    // Both signals lead to the same full rebuild, since hiding a directory can change either list
    // just as a visit or a removal can.
    connect(&workspace, &TerminalWorkspace::quickPathRecordsChanged, this, &TerminalQuickPathSection::rebuildLists);
    connect(&workspace, &TerminalWorkspace::blacklistedQuickPathsChanged, this, &TerminalQuickPathSection::rebuildLists);
    // Must stay last: it styles the widgets made above and, through rebuildLists, fills the lists
    // for the first time.
    setSkin(skin);
}

void TerminalQuickPathSection::setSkin(TerminalVisualSkin skin)
{
    // The base takes the new skin first, because the rebuild at the end colours rows and the
    // show-more icon from skin().
    SidebarSection::setSkin(skin);
    SidebarStyle::styleFillButton(m_addButton, skin, QStringLiteral("folder.badge.plus"));
    m_alertStrip->setSkin(skin);
    for (QLabel *label : {m_recentHeading, m_frequentHeading})
        SidebarStyle::setTextColor(label, TerminalSkinPalette::secondaryText(skin));
    SidebarStyle::styleNote(m_emptyNote, skin);
    SidebarStyle::setTextColor(m_showMoreButton, TerminalSkin::accent(skin));
    m_showMoreButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px 8px;"
                                                   " color: %1; }")
                                        .arg(SidebarStyle::rgba(TerminalSkin::accent(skin))));
    // Rows take their colours only when constructed, so a new skin means making them again.
    rebuildLists();
}

// Reads the rows back from the layout, in display order, so no separate list has to be kept in
// step with it. Items that hold no such row are skipped.
QList<TerminalQuickPathRow *> TerminalQuickPathSection::rowsOf(QVBoxLayout *layout)
{
    QList<TerminalQuickPathRow *> rows;
    for (int index = 0; index < layout->count(); ++index) {
        if (auto *row = qobject_cast<TerminalQuickPathRow *>(layout->itemAt(index)->widget()))
            rows.append(row);
    }
    return rows;
}

// These ask isHidden() rather than isVisible(), which would also be false while a parent widget is
// not on screen. The answer is therefore what rebuildLists last decided, even in a window that was
// never shown.
bool TerminalQuickPathSection::showsEmptyNote() const { return !m_emptyNote->isHidden(); }
bool TerminalQuickPathSection::showsRecentHeading() const { return !m_recentHeading->isHidden(); }
bool TerminalQuickPathSection::showsFrequentHeading() const { return !m_frequentHeading->isHidden(); }

void TerminalQuickPathSection::fillRows(QVBoxLayout *layout, const QList<TerminalQuickPathRecord> &records)
{
    // Rows go later: one of them may be running the menu action that changed the records.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // Hidden at once, since a row taken out of the layout would otherwise stay painted at
            // its old place until the event loop deletes it.
            row->hide();
            row->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget; it can go now while
        // the row itself waits.
        delete item;
    }
    // The order must match the fields of Actions: open, openFolder, remove, blacklist. All four
    // have the same type, so a swapped pair would still compile.
    const TerminalQuickPathRow::Actions actions{
        [this](const TerminalQuickPathRecord &record) { openRecord(record); },
        [this](const TerminalQuickPathRecord &record) { revealFolder(record); },
        [this](const TerminalQuickPathRecord &record) { removeRecord(record); },
        [this](const TerminalQuickPathRecord &record) { blacklistRecord(record); },
    };
    for (const TerminalQuickPathRecord &record : records)
        layout->addWidget(new TerminalQuickPathRow(record, skin(), actions));
}

// Brings rows, headings, note and show-more button in line with the workspace's records; every
// change of records, skin or expansion ends here.
void TerminalQuickPathSection::rebuildLists()
{
    if (!m_workspace)
        return;
    const QList<TerminalQuickPathRecord> recent = m_workspace->recentQuickPathRecords();
    // Paths already among the recent rows are left out of the frequent ones, so a directory is not
    // listed twice.
    QSet<QString> excluded;
    for (const TerminalQuickPathRecord &record : recent)
        excluded.insert(record.path);
    const QList<TerminalQuickPathRecord> frequent = m_workspace->rankedQuickPaths(
        m_showsMoreFrequentPaths ? expandedFrequentCount : collapsedFrequentCount, excluded);
    // Asked with the expanded limit whatever the current state, so the number on the button is
    // what expanding would show, at most 10.
    const qsizetype available = m_workspace->rankedQuickPaths(expandedFrequentCount, excluded).size();

    fillRows(m_recentRows, recent);
    fillRows(m_frequentRows, frequent);
    m_recentHeading->setVisible(!recent.isEmpty());
    m_emptyNote->setVisible(recent.isEmpty() && frequent.isEmpty());
    m_frequentHeading->setVisible(!frequent.isEmpty());
    // Four points more above the frequent heading when the recent list stands above it.
    m_frequentHeading->setContentsMargins(2, recent.isEmpty() ? 0 : 4, 2, 0);
    // Independent of the expanded state, so the button stays to fold the list again. With 3
    // available all are already shown and there is no button; with 4 one is hidden and it appears.
    const bool offersMore = !frequent.isEmpty() && available >= showMoreThreshold;
    m_showMoreButton->setVisible(offersMore);
    if (offersMore) {
        m_showMoreButton->setIcon(Icons::icon(m_showsMoreFrequentPaths ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                              TerminalSkin::accent(skin())));
        m_showMoreButton->setText(m_showsMoreFrequentPaths ? L10n::string(QStringLiteral("quick_path.show_less"))
                                                           : L10n::format(QStringLiteral("quick_path.show_more"), available));
    }
}

void TerminalQuickPathSection::toggleShowsMore()
{
    m_showsMoreFrequentPaths = !m_showsMoreFrequentPaths;
    rebuildLists();
}

void TerminalQuickPathSection::showAlert(const QString &message, SidebarAlertTone tone)
{
    m_alertStrip->showAlert(message, tone);
}

void TerminalQuickPathSection::openRecord(const TerminalQuickPathRecord &record)
{
    // A directory that is gone is removed by the workspace, without a notice.
    if (m_workspace)
        m_workspace->openQuickPath(record);
}

// Checks the directory on disk before asking the desktop to open it. A missing one is dropped from
// the records with a warning; an opener that reports failure gives an error but leaves the record
// in place.
void TerminalQuickPathSection::revealFolder(const TerminalQuickPathRecord &record)
{
    if (!m_workspace)
        return;
    const std::optional<QString> directory = TerminalWorkingDirectory::existingDirectory(record.path);
    if (!directory) {
        QApplication::beep();
        m_workspace->removeQuickPath(record.path);
        // The record may belong to a row that the removal has just replaced. It can still be read
        // here because fillRows deletes old rows only later.
        showAlert(L10n::format(QStringLiteral("quick_path.missing"), record.path), SidebarAlertTone::warning);
        return;
    }
    if (m_folderOpener(QUrl::fromLocalFile(*directory))) {
        showAlert(L10n::format(QStringLiteral("quick_path.opened_folder"), record.displayName()), SidebarAlertTone::success);
    } else {
        QApplication::beep();
        showAlert(L10n::format(QStringLiteral("quick_path.open_folder.failed"), record.path), SidebarAlertTone::error);
    }
}

// The row disappears through the workspace's signal; this adds just the notice. Hiding a directory
// for good, below, gives no notice.
void TerminalQuickPathSection::removeRecord(const TerminalQuickPathRecord &record)
{
    if (!m_workspace)
        return;
    m_workspace->removeQuickPath(record.path);
    showAlert(L10n::format(QStringLiteral("quick_path.removed"), record.displayName()), SidebarAlertTone::info);
}

void TerminalQuickPathSection::blacklistRecord(const TerminalQuickPathRecord &record)
{
    if (m_workspace)
        m_workspace->blacklistQuickPath(record.path);
}

// exec() waits in an event loop of its own until the dialog closes. Cancelling, or accepting
// without a selection, changes nothing and shows no notice.
void TerminalQuickPathSection::addQuickPath()
{
    QFileDialog dialog(window(), L10n::string(QStringLiteral("quick_path.add.panel_title")));
    dialog.setObjectName(QStringLiteral("quickPathAddDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("quick_path.add")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    addDirectory(dialog.selectedFiles().constFirst());
}

// The workspace decides whether the folder can be recorded: an empty result means it was not, and
// is answered with a beep and a warning. Otherwise the notice uses the name from the returned
// record, not the path as passed in.
void TerminalQuickPathSection::addDirectory(const QString &path)
{
    if (!m_workspace)
        return;
    const std::optional<TerminalQuickPathRecord> record = m_workspace->touchQuickPath(path);
    if (!record) {
        QApplication::beep();
        showAlert(L10n::string(QStringLiteral("quick_path.add.failed")), SidebarAlertTone::warning);
        return;
    }
    showAlert(L10n::format(QStringLiteral("quick_path.added"), record->displayName()), SidebarAlertTone::success);
}
