#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The alert that asks for the remote file of a download: a message, an explanation, a field
// for the path (360 by 24 points) and Save (the default) and Cancel.
class FileTransferRemotePathAlert : public QDialog
{
    Q_OBJECT

public:
    explicit FileTransferRemotePathAlert(QWidget *parent = nullptr);

    QLineEdit *pathField() const { return m_pathField; }
    QPushButton *saveButton() const { return m_saveButton; }
    // The field's text without blanks and line breaks at either end.
    QString remotePath() const;

private:
    QLineEdit *m_pathField = nullptr;
    QPushButton *m_saveButton = nullptr;
};
