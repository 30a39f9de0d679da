#pragma once

#include <QObject>

class QLineEdit;

// Escape in a search or filter field empties it and says so, so that its owner can hand the
// keys back to the terminal: a line edit keeps them otherwise, and the next command typed
// would go into the field.
class SearchFieldEscape : public QObject
{
    Q_OBJECT

public:
    // Watches the field for as long as it lives.
    explicit SearchFieldEscape(QLineEdit *field);

signals:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
