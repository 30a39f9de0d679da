/*
 * Turns an SSH connection profile into editable texts and back, and judges whether those texts can
 * be saved. fromProfile normalizes first, so the form starts from clean values; editedProfile
 * reads the texts leniently and reports nothing. A number it replaces by a fallback therefore goes
 * unnoticed there: numberRefusal has to be asked about the raw texts, and refusal about the
 * normalized result. The list texts go through the SSHProfileEditorForms functions, whose writing
 * and reading sides must stay in step.
 */
#include "sidebar/SSHProfileEditorForm.h"

#include "platform/L10n.h"
#include "sidebar/SSHProfileEditorForms.h"
#include "ssh/SSHConfigMaterializer.h"

#include <algorithm>

namespace Forms = SSHProfileEditorForms;

SSHProfileEditorForm SSHProfileEditorForm::fromProfile(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    SSHProfileEditorForm form;
    form.id = clean.id;
    form.name = clean.name;
    form.groupName = clean.groupName;
    form.tagsText = Forms::tagsText(clean.tags);
    form.host = clean.host;
    form.user = clean.user;
    form.portText = QString::number(clean.port);
    form.identityText = clean.identityFiles.join(QLatin1Char('\n'));
    form.jumpText = Forms::jumpHostText(clean.jumpHosts);
    // Kept beside jumpText because the text has no place for a hop's id or option lines;
    // editedProfile takes them back from here.
    form.jumpHosts = clean.jumpHosts;
    form.portForwardText = Forms::portForwardText(clean.portForwards);
    form.optionText = clean.extraOptions.join(QLatin1Char('\n'));
    form.startupText = clean.startupCommands.join(QLatin1Char('\n'));
    form.keepAliveEnabled = clean.keepAliveEnabled;
    form.keepAliveIntervalText = QString::number(clean.keepAliveIntervalSeconds);
    form.keepAliveCountText = QString::number(clean.keepAliveCountMax);
    form.connectionReuseEnabled = clean.connectionReuseEnabled;
    form.connectionReusePersistText = QString::number(clean.connectionReusePersistMinutes);
    form.automaticReconnectEnabled = clean.automaticReconnectEnabled;
    form.automaticReconnectAttemptsText = QString::number(clean.automaticReconnectAttempts);
    form.automaticReconnectDelayText = QString::number(clean.automaticReconnectDelaySeconds);
    form.remoteShellIntegrationEnabled = clean.remoteShellIntegrationEnabled;
    form.environment = clean.environment;
    form.safetyPolicy = clean.safetyPolicy;
    form.isFavorite = clean.isFavorite;
    form.lastConnectedAt = clean.lastConnectedAt;
    form.connectionOpenCount = clean.connectionOpenCount;
    return form;
}

SSHConnectionProfile SSHProfileEditorForm::editedProfile() const
{
    SSHConnectionProfile profile;
    profile.id = id;
    profile.name = name;
    profile.host = host;
    profile.user = user;
    // An empty or unreadable text becomes 22, but a readable number passes whatever its size:
    // "70000" stays 70000 here.
    profile.port = Forms::integer(portText, 22);
    profile.identityFiles = Forms::lines(identityText);
    profile.jumpHosts = Forms::parseJumpHosts(jumpText);
    // A shrinking copy of the hops as opened. Each can be claimed once, so two equal hops get
    // their own ids back rather than share one.
    QList<SSHJumpHost> unclaimed = jumpHosts;
    for (SSHJumpHost &hop : profile.jumpHosts) {
        // The opened hops were normalized, so the typed hop is compared in normalized form too;
        // hop itself stays as typed.
        const SSHJumpHost edited = hop.normalized();
        // Host, user and port decide the match, so a hop keeps its id when its line moves or its
        // name or keys change. Changing db:22 to db:2200 makes it a new hop.
        const auto same = std::find_if(unclaimed.cbegin(), unclaimed.cend(), [&edited](const SSHJumpHost &before) {
            return before.host == edited.host && before.user == edited.user && before.port == edited.port;
        });
        if (same == unclaimed.cend())
            continue;
        hop.id = same->id;
        hop.extraOptions = same->extraOptions;
        unclaimed.erase(same);
    }
    profile.portForwards = Forms::parsePortForwards(portForwardText);
    profile.extraOptions = Forms::lines(optionText);
    profile.startupCommands = Forms::lines(startupText);
    profile.keepAliveEnabled = keepAliveEnabled;
    profile.keepAliveIntervalSeconds = Forms::integer(keepAliveIntervalText, 30);
    profile.keepAliveCountMax = Forms::integer(keepAliveCountText, 6);
    profile.connectionReuseEnabled = connectionReuseEnabled;
    profile.connectionReusePersistMinutes = Forms::integer(connectionReusePersistText, 10);
    profile.automaticReconnectEnabled = automaticReconnectEnabled;
    profile.automaticReconnectAttempts = Forms::integer(automaticReconnectAttemptsText, 3);
    profile.automaticReconnectDelaySeconds = Forms::integer(automaticReconnectDelayText, 3);
    profile.remoteShellIntegrationEnabled = remoteShellIntegrationEnabled;
    profile.isFavorite = isFavorite;
    profile.lastConnectedAt = lastConnectedAt;
    profile.connectionOpenCount = connectionOpenCount;
    profile.environment = environment;
    profile.safetyPolicy = safetyPolicy;
    profile.groupName = groupName;
    profile.tags = Forms::parseTags(tagsText);
    return profile;
}

bool SSHProfileEditorForm::canSave() const { return !host.trimmed().isEmpty(); }

std::optional<QString> SSHProfileEditorForm::numberRefusal() const
{
    using Profile = SSHConnectionProfile;
    const struct {
        const char *labelKey;
        const QString &text;
        Profile::NumberRange range;
    } fields[] = {
        {L10n::key("ssh.port"), portText, Profile::portRange},
        {L10n::key("ssh.keep_alive.interval"), keepAliveIntervalText, Profile::keepAliveIntervalRange},
        {L10n::key("ssh.keep_alive.count"), keepAliveCountText, Profile::keepAliveCountRange},
        {L10n::key("ssh.connection_reuse.persist"), connectionReusePersistText, Profile::connectionReusePersistRange},
        {L10n::key("ssh.reconnect.attempts"), automaticReconnectAttemptsText, Profile::automaticReconnectAttemptsRange},
        {L10n::key("ssh.reconnect.delay"), automaticReconnectDelayText, Profile::automaticReconnectDelayRange},
    };
    QStringList refused;
    for (const auto &field : fields) {
        const QString typed = field.text.trimmed();
        if (typed.isEmpty())
            continue;
        // Empty for text that is not a number and for one too large for 64 bits, such as twenty
        // nines, so the range is checked only when there is a value.
        const std::optional<qint64> value = Forms::parseInteger(typed);
        if (!value || !field.range.contains(*value)) {
            refused.append(L10n::format(QStringLiteral("ssh.editor.number_refused"), L10n::text(field.labelKey), typed,
                                        field.range.minimum, field.range.maximum));
        }
    }
    if (refused.isEmpty())
        return std::nullopt;
    return refused.join(QLatin1Char('\n'));
}

std::optional<SSHConfigError> SSHProfileEditorForm::refusal() const
{
    // The check judges the normalized profile, so anything normalizing removes is not refused.
    return SSHConfigMaterializer::unsafeValue(editedProfile().normalized());
}

void SSHProfileEditorForm::setEnvironment(TerminalEnvironmentKind kind)
{
    // Choosing the current kind again leaves the policy alone, so a user who set it back to
    // inherit under production is not overruled.
    if (kind == environment)
        return;
    environment = kind;
    // Only inherit is replaced; an explicit choice stays. Leaving production later does not undo
    // this.
    if (kind == TerminalEnvironmentKind::production && safetyPolicy == SSHSafetyConfirmationPolicy::inherit)
        safetyPolicy = SSHSafetyConfirmationPolicy::forceConfirm;
}

bool SSHProfileEditorForm::forwardTextYieldsNothing() const
{
    // One readable line is enough for false, even if other lines are dropped.
    return !portForwardText.trimmed().isEmpty() && Forms::parsePortForwards(portForwardText).isEmpty();
}
