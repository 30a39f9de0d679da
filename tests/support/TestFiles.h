#pragma once

#include <QByteArray>
#include <QString>

// Files the tests lay out before they run the code and read back afterwards.
namespace TestFiles {

// The file's bytes; empty when it is missing or cannot be read.
QByteArray read(const QString &path);
// Replaces the file with `bytes`, creating its folder first; fails the test when the file
// cannot be opened.
void write(const QString &path, const QByteArray &bytes);

}  // namespace TestFiles
