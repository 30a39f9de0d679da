#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Rows of terminal text as the terminal shows them, each knowing whether the terminal wrapped
// its line on into the next row (a soft wrap, not a line break the program wrote). Reading
// the rows one by one cuts such a line, and a secret in it, in pieces that no longer look like
// one; this keeps what is needed to read every line whole. A value; safe to use on any thread.
class SoftWrappedRows
{
public:
    struct Row {
        // A wrapped row's text runs to the row's end, blanks included: they belong to the line.
        // Any other row's is shown as it is given (a terminal's without its trailing blanks).
        QString text;
        bool wrapped = false;

        bool operator==(const Row &) const = default;
    };

    SoftWrappedRows() = default;
    // The lines of the text as rows, none wrapped (text that was never on a screen).
    SoftWrappedRows(const QString &text);
    // `rows` from the top. The first `leadingRows` of them are not shown: they carry the start
    // of the first shown row's line (rows scrolled off above it), read only to read that line whole.
    explicit SoftWrappedRows(QList<Row> rows, qsizetype leadingRows = 0);

    // The shown rows (wrapped ones without their trailing blanks), joined by line feeds.
    QString text() const;
    // The same with secrets masked: each line is masked whole, its wrapped rows joined, and then
    // cut into rows again where the terminal cut it (a mask that is longer or shorter than the
    // secret moves the cuts after it within the line).
    QString maskedText() const;
    // Texts known to be secret that maskedText also masks, wherever they stand in a line.
    void setKnownSecrets(const QStringList &secrets) { m_knownSecrets = secrets; }

    bool operator==(const SoftWrappedRows &) const = default;

private:
    QList<Row> m_rows;
    qsizetype m_leadingRows = 0;
    QStringList m_knownSecrets;
};
