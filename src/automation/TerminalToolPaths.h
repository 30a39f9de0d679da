#pragma once

#include <QByteArray>
#include <QString>

// Where the terminal tool bridge and its outside clients exchange files: the tool folder
// (Application Support, then "Orvex/Tools") with the published "state.json", the "requests"
// folder that clients write into and the "responses" folder the bridge answers in. Every
// path is computed from the environment on each call; nothing is cached.
//
// note: tool-folder-links. The tool folder and the folders in it are reached only through
// descriptors opened without following a symbolic link, one level at a time, so a link
// standing at any of them is refused and its target is never read, written or changed, not
// even by a link swapped in between a check and a use. Each of them is checked every time it
// is opened: one that another user owns is refused, and one whose mode was loosened is made
// 0700 again before it is used.
namespace TerminalToolPaths {

// How the file of a request in the "requests" folder ends.
inline constexpr char requestExtension[] = ".json";

QString rootPath();
QString statePath();
QString requestsPath();
QString responsesPath();

// A folder of the tool folder held open, or why it could not be opened. Closes its
// descriptor when it goes.
class OpenFolder
{
public:
    OpenFolder() = default;
    OpenFolder(OpenFolder &&other) noexcept;
    OpenFolder &operator=(OpenFolder &&other) noexcept;
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    ~OpenFolder();

    explicit operator bool() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    QString error() const { return m_error; }
    // The path of the symbolic link found where a folder should be, when that is why.
    QString link() const { return m_link; }
    // Whether it was refused for what stands there (a link, or a folder of another user's),
    // rather than for a folder that is missing or cannot be read.
    bool isRefused() const { return !m_link.isEmpty() || m_foreign; }

private:
    friend OpenFolder openFolder(const QString &folder, bool prepare);

    int m_descriptor = -1;
    QString m_error;
    QString m_link;
    bool m_foreign = false;
};

// Opens `folder`: the tool folder or a folder inside it, each of them checked on the way (see
// the note above). With `prepare`, missing folders from the tool folder down are created 0700
// (the folders above the tool folder are created with the ordinary mode and may be links of
// the user's own).
OpenFolder openFolder(const QString &folder, bool prepare = false);

// Creates the tool folder (with missing parents), "requests" and "responses", each 0700, and
// puts mode 0700 back on all three; false with the first failure's description otherwise.
// A link standing at any of the three is refused: `link` learns its path.
bool prepareDirectories(QString *error = nullptr, QString *link = nullptr);

// Why the tool folder, "requests" or "responses" is refused now (a symbolic link stands there,
// or another user owns it), with `link` set to a link's path; empty when none is (a missing
// folder is not refused). Opening them makes loosened modes private again.
QString refusalInFolders(QString *link = nullptr);

// Replaces `name` in `folder` (a folder of the tool folder) with `data` in one step: the
// bytes go to a new file (mode 0600 from its creation) that is then renamed over the name.
// Links are never followed: a link standing at the name is replaced by the file, never
// written through, and a link standing at a folder refuses the write (`link` learns its path).
bool writePrivateFile(const QString &folder, const QString &name, const QByteArray &data, QString *error = nullptr,
                      QString *link = nullptr);

}  // namespace TerminalToolPaths
