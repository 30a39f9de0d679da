#pragma once

#include "TestFiles.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for lsof: a bash script that logs its arguments, one run per line, and then
// does what the test wrote for each of the two runs of a scan (told apart by "cwd").
class FakeLsof
{
public:
    explicit FakeLsof(const QString &listingRun, const QString &directoryRun = QStringLiteral("exit 1"))
    {
        const QString script = QStringLiteral("#!/bin/bash\nprintf '%s\\n' \"$*\" >> '%1'\n"
                                              "if [ \"$4\" = cwd ]; then\n%2\nelse\n%3\nfi\n")
                                   .arg(logPath(), directoryRun, listingRun);
        TestFiles::write(path(), script.toUtf8());
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path() const { return m_folder.filePath(QStringLiteral("lsof")); }
    QString logPath() const { return m_folder.filePath(QStringLiteral("runs.log")); }
    QStringList runs() const
    {
        return QString::fromUtf8(TestFiles::read(logPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_folder;
};
