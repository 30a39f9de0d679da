/*
 * Runs the SSH section's commands against the profile store and the workspace and reports outcomes
 * through one message string, with failed() emitted as well when an action fails. Both objects are
 * held by QPointer, which turns null once they are destroyed. An import is a chain:
 * importDefaultConfig reads on the queue, mergeRead merges on the queue, and finishImport hands
 * the result to the store or goes back to mergeRead. One ImportRun travels along it, and
 * m_importing stays true until it ends.
 */
#include "sidebar/SSHProfileSidebarActions.h"

#include "platform/AppIdentity.h"
#include "platform/L10n.h"
#include "platform/SerialQueue.h"
#include "session/TerminalWorkspace.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/OpenSSHConfigImporter.h"
#include "ssh/SSHConnectionStore.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include <memory>
#include <utility>

SSHProfileSidebarActions::SSHProfileSidebarActions(SSHConnectionStore &store, TerminalWorkspace &workspace,
                                                   QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_workspace(&workspace)
{
}

void SSHProfileSidebarActions::setMessage(const QString &message)
{
    m_message = message;
    // Emitted even when the text is unchanged, so copying the same thing twice notifies listeners
    // twice.
    emit messageChanged();
}

void SSHProfileSidebarActions::copyText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

TerminalSession *SSHProfileSidebarActions::connectProfile(const SSHConnectionProfile &profile)
{
    if (!m_store || !m_workspace)
        return nullptr;
    // Recorded first, because the tab is opened with the profile that recordConnection returns,
    // not with the argument.
    const SSHConnectionProfile recorded = m_store->recordConnection(profile, QDateTime::currentDateTimeUtc());
    return m_workspace->openTab(recorded);
}

void SSHProfileSidebarActions::toggleFavorite(const SSHConnectionProfile &profile)
{
    if (m_store)
        m_store->toggleFavorite(profile);
}

void SSHProfileSidebarActions::clearRecent(const SSHConnectionProfile &profile)
{
    if (m_store)
        m_store->clearRecent(profile.id);
}

void SSHProfileSidebarActions::deleteProfile(const SSHConnectionProfile &profile)
{
    if (!m_store)
        return;
    m_store->deleteProfile(profile.id);
    // The path is worked out from the argument, which must therefore stay valid through the
    // store's change above.
    QFile::remove(SSHConfigMaterializer::configFilePath(profile));
}

void SSHProfileSidebarActions::copyConfig(const SSHConnectionProfile &profile)
{
    SSHConfigError error;
    const std::optional<QString> config = SSHConfigMaterializer::copyableConfig(profile, &error);
    // Checked before the clipboard is touched, so a failure leaves what was copied earlier in
    // place.
    if (!config) {
        setMessage(L10n::format("ssh.copy_config.failed", error.localizedDescription()));
        emit failed();
        return;
    }
    copyText(*config);
    setMessage(L10n::format("ssh.copy_config.copied", profile.displayName()));
}

void SSHProfileSidebarActions::copyCommand(const SSHConnectionProfile &profile)
{
    SSHConfigError error;
    const std::optional<QString> command = SSHConfigMaterializer::copyableCommand(profile, &error);
    if (!command) {
        setMessage(L10n::format("ssh.copy_command.failed", error.localizedDescription()));
        emit failed();
        return;
    }
    copyText(*command);
    setMessage(L10n::format("ssh.copy_command.copied", profile.displayName()));
}

void SSHProfileSidebarActions::copyPortForwards(const SSHConnectionProfile &profile)
{
    const QString text = profile.portForwardCopyText();
    if (text.isEmpty())
        return;
    copyText(text);
    setMessage(L10n::format("ssh.copy_port_forwards.copied", profile.displayName()));
}

void SSHProfileSidebarActions::openPortForwardEntry(const QString &urlString)
{
    const QUrl url(urlString, QUrl::StrictMode);
    // The order matters: openUrl runs only once both checks pass. StrictMode makes malformed text
    // invalid instead of repairing it; a relative reference such as "/index.html" is valid but has
    // no scheme, so the second check stops it.
    if (!url.isValid() || url.scheme().isEmpty() || !QDesktopServices::openUrl(url)) {
        setMessage(L10n::format("ssh.open_port_forward_entry.failed", urlString));
        emit failed();
        return;
    }
    setMessage(L10n::format("ssh.open_port_forward_entry.opened", urlString));
}

void SSHProfileSidebarActions::copyPortForwardEntry(const QString &urlString)
{
    copyText(urlString);
    setMessage(L10n::format("ssh.copy_port_forward_entry.copied", urlString));
}

// The state of one import, kept alive by the steps that share it. The queue and the callbacks use
// it in turn, since a step starts only after the previous one has finished, so it carries no lock.
// An empty `read` means there are no hosts to merge.
struct SSHProfileSidebarActions::ImportRun {
    std::optional<OpenSSHConfigImporter::ImportResult> read;
    SSHConfigImportError error;
    SSHConnectionStore::ImportMerge merge;
};

void SSHProfileSidebarActions::importDefaultConfig()
{
    if (!m_store || m_importing)
        return;
    // Set before the message goes out, so a listener that asks isImporting() already gets true.
    m_importing = true;
    setMessage(L10n::string(QStringLiteral("ssh.import.reading")));
    // Reading, matching, sorting and writing thousands of hosts take seconds: all of it runs
    // on the queue, and only the finished list comes back to the main thread.
    auto run = std::make_shared<ImportRun>();
    importQueue().async(
        [run, path = OpenSSHConfigImporter::defaultConfigPath()] {
            run->read = OpenSSHConfigImporter::importProfiles(path, &run->error);
        },
        this, [this, run] {
            if (!run->read || !m_store) {
                finishImport(run);
                return;
            }
            // Merged into the saved profiles once they are read, the window going on meanwhile;
            // kept until then like any change, so a quit before the read ends loses no host.
            m_store->keepImport(run->read->profiles);
            m_store->whenLoaded(this, [this, run] { mergeRead(run); });
        });
}

void SSHProfileSidebarActions::mergeRead(const std::shared_ptr<ImportRun> &run)
{
    // Taken anew on each pass, replacing the merge of a refused attempt; the hosts in run->read
    // are kept, so a retry does not read the configuration again.
    run->merge = m_store->beginImport();
    importQueue().async([run] { SSHConnectionStore::mergeImport(run->merge, run->read->profiles); }, this,
                        [this, run] { finishImport(run); });
}

void SSHProfileSidebarActions::finishImport(const std::shared_ptr<ImportRun> &run)
{
    if (!run->read || !m_store) {
        m_importing = false;
        setMessage(L10n::format("ssh.import.failed", run->error.localizedDescription()));
        emit failed();
        return;
    }
    // The profiles or the settings changed while the hosts were merged: merge them again.
    if (!m_store->finishImport(run->merge)) {
        // m_importing is still true here, so no second import can start between attempts.
        mergeRead(run);
        return;
    }
    m_importing = false;
    SSHConfigImportSummary summary = run->merge.summary;
    // Copied before the next statement takes the hosts out of run->read and leaves it empty.
    summary.skippedMatchBlocks = run->read->skippedMatchBlocks;
    // Tens of thousands of hosts as read take a while to free: the queue frees them.
    importQueue().async([read = std::exchange(run->read, std::nullopt)] {});
    setMessage(summary.localizedDescription());
}

SerialQueue &SSHProfileSidebarActions::importQueue()
{
    return *SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".ssh-import"));
}

std::optional<SSHConfigError> SSHProfileSidebarActions::saveEditedProfile(const SSHConnectionProfile &profile)
{
    if (std::optional<SSHConfigError> refusal = SSHConfigMaterializer::unsafeValue(profile))
        return refusal;
    if (!m_store)
        return std::nullopt;
    m_store->upsert(profile);
    SSHConfigError error;
    // The profile is already stored here, so a file that cannot be written is reported by message
    // and failed() while the result stays empty; a returned error means the profile was refused.
    if (!SSHConfigMaterializer::materializePreview(profile, &error)) {
        setMessage(L10n::format("ssh.save.config_failed", profile.normalized().displayName(),
                                error.localizedDescription()));
        emit failed();
        return std::nullopt;
    }
    return std::nullopt;
}
