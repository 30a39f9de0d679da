/*
 * Lays out three export buttons over one CommandInspectorModel and keeps their enabled state in
 * step with it. The two copy buttons call the model directly, while saving goes through
 * saveRunbook(), which has to ask for a file first. Each contentChanged from the model runs
 * refresh(). The model is held as a QPointer, and losing it counts as having nothing to export.
 */
#include "app/views/RunbookExportButtons.h"

#include "app/CommandInspectorModel.h"
#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/views/TerminalSkinPalette.h"
#include "preferences/views/TextStyle.h"
#include "sidebar/views/SidebarStyle.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QToolButton>

RunbookExportButtons::RunbookExportButtons(CommandInspectorModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The buttons are made without a parent: adding them to the row, which is this widget's
    // layout, gives them one, so they are deleted with it. The order of the calls below is the
    // order on screen.
    const auto button = [row](const QString &key) {
        auto *made = new QToolButton;
        made->setText(L10n::string(key));
        made->setAccessibleName(L10n::string(key));
        made->setCursor(Qt::PointingHandCursor);
        made->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->addWidget(made);
        return made;
    };
    m_copy = button(QStringLiteral("runbook.copy"));
    m_save = button(QStringLiteral("runbook.save"));
    m_copyReplay = button(QStringLiteral("runbook.copy_replay"));
    row->addStretch(1);
    connect(m_copy, &QToolButton::clicked, &model, &CommandInspectorModel::copyRunbook);
    connect(m_save, &QToolButton::clicked, this, &RunbookExportButtons::saveRunbook);
    connect(m_copyReplay, &QToolButton::clicked, &model, &CommandInspectorModel::copyReplayScript);
    connect(&model, &CommandInspectorModel::contentChanged, this, &RunbookExportButtons::refresh);
    refresh();
}

// The buttons' symbols are set here and not in the constructor, so the owner calls this once after
// building the widget and again on each change of skin.
void RunbookExportButtons::setSkin(TerminalVisualSkin skin)
{
    SidebarStyle::styleFillButton(m_copy, skin, QStringLiteral("doc.on.doc"));
    SidebarStyle::styleFillButton(m_save, skin, QStringLiteral("square.and.arrow.down"));
    SidebarStyle::styleFillButton(m_copyReplay, skin, QStringLiteral("play.rectangle"));
}

void RunbookExportButtons::refresh()
{
    const bool enabled = m_model && m_model->canExport();
    for (QToolButton *button : {m_copy, m_save, m_copyReplay})
        button->setEnabled(enabled);
}

// Checks the model for itself, because it is public and can be called without the button, whose
// disabled state would otherwise be the only guard.
void RunbookExportButtons::saveRunbook()
{
    if (!m_model || !m_model->selectedSession() || m_model->runbookMarkdown().isEmpty())
        return;
    QFileDialog panel(window(), L10n::string(QStringLiteral("runbook.save_title")));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("runbook.save")));
    panel.setNameFilter(L10n::string(QStringLiteral("runbook.file_type")));
    // Added when the typed name has no suffix: "deploy" is saved as "deploy.md".
    panel.setDefaultSuffix(QStringLiteral("md"));
    // The directory is set before the name, so that a bare suggested file name is taken as lying
    // in the home directory.
    panel.setDirectory(QDir::home());
    panel.selectFile(m_model->suggestedRunbookFileName());
    // exec() runs its own event loop, in which the model can be destroyed, so m_model is checked
    // once more before it is used.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty() || !m_model)
        return;
    m_model->saveRunbook(panel.selectedFiles().first());
}
