/*
 * Lays out the rename field with its two buttons and passes the outcome to two callbacks. Neither
 * path closes the dialog or changes the shortcut; that is left to whoever supplied the callbacks,
 * and an empty callback is skipped.
 */
#include "sidebar/views/TerminalShortcutRenameSheet.h"

#include "platform/L10n.h"
#include "preferences/views/SheetLayout.h"
#include "preferences/views/TextStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TerminalShortcutRenameSheet::TerminalShortcutRenameSheet(const QString &title, std::function<void()> onCancel,
                                                         std::function<void(const QString &)> onSave, QWidget *parent)
    : QDialog(parent)
    , m_onCancel(std::move(onCancel))
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("TerminalShortcutRenameSheet"));
    setWindowTitle(L10n::string(QStringLiteral("shortcut.rename_title")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    auto *heading = new QLabel(L10n::string(QStringLiteral("shortcut.rename_title")));
    heading->setFont(TextStyles::font(TextStyle::headline));
    column->addWidget(heading);
    m_field = new QLineEdit(title);
    m_field->setPlaceholderText(L10n::string(QStringLiteral("shortcut.name")));
    m_field->setFixedWidth(320);
    column->addWidget(m_field);
    // Sets m_cancel and m_save, so it has to run before the lambda and the connections below use
    // them.
    column->addLayout(SheetLayout::cancelAndSaveRow(m_cancel, m_save));

    // Trimming serves the test only: three spaces keep Save off, while " build " turns it on and
    // is handed over with its spaces.
    const auto refresh = [this] { m_save->setEnabled(!m_field->text().trimmed().isEmpty()); };
    connect(m_field, &QLineEdit::textChanged, this, refresh);
    connect(m_cancel, &QPushButton::clicked, this, &TerminalShortcutRenameSheet::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_save->isEnabled() && m_onSave)
            m_onSave(m_field->text());
    });
    // The field got its title before textChanged was connected, so the first state of Save is set
    // by hand.
    refresh();
}

void TerminalShortcutRenameSheet::reject()
{
    // Escape, the window's close button and Cancel all end here; the owner closes the sheet.
    if (m_onCancel)
        m_onCancel();
}
