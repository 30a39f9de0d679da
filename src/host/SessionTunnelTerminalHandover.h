#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// What a tab keeps while a session tunnel holds its terminal, to hand the terminal back whole:
// the latest output given to the tunnel (the shell's own output after the point where the
// tunnel says the shell took over again is shown then, not lost with the tunnel's), and what
// the user typed meanwhile, which waits for the shell instead of being dropped or split.
class SessionTunnelTerminalHandover
{
public:
    // Typing kept for the shell; what comes past it is not kept.
    static constexpr qsizetype heldInputLimit = 8192;
    // Output kept: well beyond what the tunnel may have handed over and not yet read.
    static constexpr qsizetype keptOutputLimit = 4 << 20;

    // A chunk of output went to the tunnel.
    void outputHandedOver(const QByteArray &chunk);
    // The output handed over from `offset` (counted from the first chunk) on; nothing when
    // part of it is no longer kept.
    std::optional<QByteArray> outputFrom(qint64 offset) const;

    // One send of the user's, kept: what a key, an input method or a paste sent.
    struct HeldInput {
        QByteArray bytes;
        // A paste is asked about as a paste when it goes to the shell.
        bool isPaste = false;
    };
    // Keeps typing for the shell. False when it is not kept (the limit was reached).
    bool holdInput(const QByteArray &bytes, bool isPaste);
    bool hasHeldInput() const { return !m_heldInput.isEmpty(); }
    // Some typing was not kept.
    bool didDropInput() const { return m_inputOverflowed; }
    QList<HeldInput> takeHeldInput();

    // The tunnel said the shell has the terminal again from `offset` of the output on.
    void noteShellBack(qint64 offset) { m_shellBackAt = offset; }
    std::optional<qint64> shellBackAt() const { return m_shellBackAt; }

private:
    QList<QByteArray> m_chunks;
    // Where the first kept chunk starts, and where the next one will.
    qint64 m_firstOffset = 0;
    qint64 m_endOffset = 0;
    qint64 m_keptBytes = 0;
    QList<HeldInput> m_heldInput;
    qsizetype m_heldBytes = 0;
    bool m_inputOverflowed = false;
    std::optional<qint64> m_shellBackAt;
};
