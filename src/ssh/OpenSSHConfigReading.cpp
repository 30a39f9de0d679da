#include "ssh/OpenSSHConfigImporter.h"

#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "platform/LineBreaks.h"
#include "platform/StoredFileContents.h"
#include "ssh/SSHConfigMaterializer.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <glob.h>

#include <algorithm>

namespace OpenSSHConfigImporter {
namespace {

// Builds the blocks of a configuration, file by file.
class BlockReader
{
public:
    Configuration configuration;
    std::optional<SSHConfigImportError> error;

    // Reads `text`, whose lines apply only where `enclosing` matches; `file` is empty for a
    // text that has no file (its Include lines are then left out).
    void read(const QString &text, const QString &file, const QList<QStringList> &enclosing, int depth,
              const QSet<QString> &chain)
    {
        HostBlock current{{}, enclosing, {}};
        bool inMatch = false;
        for (const QString &line : LineBreaks::split(text)) {
            const std::optional<ParsedLine> parsed = parseLine(line);
            if (!parsed)
                continue;
            const QString key = parsed->key.toLower();
            if (key == QLatin1String("host")) {
                finish(current);
                current = HostBlock{parsed->args, enclosing + QList<QStringList>{parsed->args}, {}};
                inMatch = false;
            } else if (key == QLatin1String("match")) {
                finish(current);
                current = HostBlock{{}, enclosing, {}};
                ++configuration.skippedMatchBlocks;
                inMatch = true;
            } else if (inMatch) {
                continue;
            } else if (key == QLatin1String("include")) {
                if (file.isEmpty())
                    continue;
                // What the included files say comes between the lines around the Include.
                finish(current);
                for (const QString &argument : parsed->args) {
                    for (const QString &included : includeFiles(argument)) {
                        readFile(included, current.conditions, depth + 1, chain);
                        if (error)
                            return;
                    }
                }
                current.options.clear();
            } else {
                current.options.append(*parsed);
            }
        }
        finish(current);
    }

    void readFile(const QString &path, const QList<QStringList> &enclosing, int depth, QSet<QString> chain)
    {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        // A file that includes itself, directly or not, or a chain nested too deep, adds nothing.
        if (canonical.isEmpty() || chain.contains(canonical) || depth > maximumIncludeDepth)
            return;
        chain.insert(canonical);
        // One bound for all the files together: each is read only as far as what is left of it.
        const StoredFileContents contents = StoredFileContents::read(path, m_bytesLeft);
        if (!contents.error.isEmpty()) {
            const QFileInfo refused(path);
            error = refused.isFile() && refused.size() > m_bytesLeft
                ? SSHConfigImportError{SSHConfigImportError::Kind::tooLarge, path,
                                       L10n::format("ssh.import.limit.bytes", maximumConfigurationBytes)}
                : SSHConfigImportError{SSHConfigImportError::Kind::unreadableFile, path, contents.error};
            return;
        }
        m_bytesLeft -= contents.bytes.size();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(contents.bytes);
        if (decoder.hasError()) {
            error = SSHConfigImportError{SSHConfigImportError::Kind::unreadableFile, path,
                                         L10n::string("ssh.import.error.not_text")};
            return;
        }
        read(text, path, enclosing, depth, chain);
    }

private:
    qint64 m_bytesLeft = maximumConfigurationBytes;

    void finish(const HostBlock &block)
    {
        if (!block.options.isEmpty() || !block.aliases.isEmpty())
            configuration.blocks.append(block);
    }
};

}  // namespace

QStringList includeFiles(const QString &argument)
{
    QString path = SSHConfigMaterializer::expandedTilde(argument.trimmed());
    if (path.isEmpty())
        return {};
    // A relative path in the user's configuration lies under ~/.ssh, wherever the including file is.
    if (!path.startsWith(QLatin1Char('/')))
        path = AppPaths::home() + QStringLiteral("/.ssh/") + path;

    // The C library's glob, as ssh uses it: "*", "?" and "[...]" match within one path
    // component and never a leading "."; a path without wildcards names itself if it exists.
    glob_t found{};
    QList<QByteArray> matches;
    if (glob(QFile::encodeName(path).constData(), GLOB_NOSORT, nullptr, &found) == 0) {
        for (size_t index = 0; index < found.gl_pathc; ++index)
            matches.append(QByteArray(found.gl_pathv[index]));
    }
    globfree(&found);
    // Byte order, as glob sorts in the C locale ssh runs in (10-a.conf before 9-b.conf).
    std::sort(matches.begin(), matches.end());
    QStringList files;
    for (const QByteArray &match : matches) {
        const QString file = QFile::decodeName(match);
        if (QFileInfo(file).isFile())
            files.append(file);
    }
    return files;
}

QString defaultConfigPath() { return AppPaths::home() + QStringLiteral("/.ssh/config"); }

Configuration hostBlocks(const QString &text)
{
    BlockReader reader;
    reader.read(text, QString(), {}, 0, {});
    return reader.configuration;
}

std::optional<Configuration> readConfiguration(const QString &path, SSHConfigImportError *error)
{
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = SSHConfigImportError{SSHConfigImportError::Kind::missingDefaultConfig, path, QString()};
        return std::nullopt;
    }
    BlockReader reader;
    reader.readFile(path, {}, 0, {});
    if (reader.error) {
        if (error)
            *error = *reader.error;
        return std::nullopt;
    }
    return reader.configuration;
}

}  // namespace OpenSSHConfigImporter
