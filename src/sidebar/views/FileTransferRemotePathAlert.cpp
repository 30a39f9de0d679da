/*
 * Lays out a dialog that takes one line of text and closes as accepted or rejected. It neither
 * checks the path nor starts anything: the caller reads remotePath() once the dialog is accepted
 * and decides what an empty one means.
 */
#include "sidebar/views/FileTransferRemotePathAlert.h"

#include "platform/L10n.h"
#include "preferences/views/TextStyle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FileTransferRemotePathAlert::FileTransferRemotePathAlert(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fileTransferRemotePathAlert"));
    setWindowTitle(L10n::string(QStringLiteral("file_transfer.download.prompt_title")));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    auto *message = new QLabel(L10n::string(QStringLiteral("file_transfer.download.prompt_title")));
    message->setFont(TextStyles::font(TextStyle::headline, QFont::DemiBold));
    layout->addWidget(message);
    auto *information = new QLabel(L10n::string(QStringLiteral("file_transfer.download.prompt_message")));
    information->setWordWrap(true);
    layout->addWidget(information);
    // Made without a parent like the labels above; adding it to the layout makes it the dialog's
    // child, which is deleted with it.
    m_pathField = new QLineEdit;
    m_pathField->setObjectName(QStringLiteral("remotePathField"));
    m_pathField->setPlaceholderText(L10n::string(QStringLiteral("file_transfer.download.placeholder")));
    m_pathField->setFixedSize(360, 24);
    layout->addWidget(m_pathField);
    auto *buttons = new QDialogButtonBox;
    m_saveButton = buttons->addButton(L10n::string(QStringLiteral("action.save")), QDialogButtonBox::AcceptRole);
    buttons->addButton(L10n::string(QStringLiteral("action.cancel")), QDialogButtonBox::RejectRole);
    // As the default button it is also pressed by Enter in the path field.
    m_saveButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Blanks inside the path stay: "  my file.txt " gives "my file.txt".
QString FileTransferRemotePathAlert::remotePath() const { return m_pathField->text().trimmed(); }
