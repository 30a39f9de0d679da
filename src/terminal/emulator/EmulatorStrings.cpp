// OSC and DCS strings: titles, working directory, colours, hyperlinks, clipboard and
// status-string requests.
#include "emulator/TerminalEmulator.h"

#include "core/Limits.h"
#include "emulator/TextCodec.h"

#include <algorithm>
#include <charconv>

namespace terminal {

namespace {

// Splits "code;rest" at the first semicolon; `code` is -1 when not a number.
std::pair<int, std::string_view> splitCommand(std::string_view payload)
{
    const auto semicolon = payload.find(';');
    const std::string_view head = payload.substr(0, semicolon);
    int code = -1;
    const auto [end, error] = std::from_chars(head.data(), head.data() + head.size(), code);
    if (error != std::errc() || end != head.data() + head.size())
        code = -1;
    return {code, semicolon == std::string_view::npos ? std::string_view() : payload.substr(semicolon + 1)};
}

}  // namespace

void TerminalEmulator::oscDispatch(std::string_view payload, bool bellTerminated)
{
    m_repeatable = false;
    if (!m_promptReport.empty() && payload.substr(0, m_promptReport.size()) == m_promptReport) {
        resetInputModes();
        return;
    }
    const auto [code, arguments] = splitCommand(payload);
    switch (code) {
    case 0:
        setTitle(arguments, true, true);
        break;
    case 1:
        setTitle(arguments, false, true);
        break;
    case 2:
        setTitle(arguments, true, false);
        break;
    case 4:
        paletteCommand(arguments, bellTerminated);
        break;
    case 7:
        workingDirectoryCommand(arguments);
        break;
    case 8:
        hyperlinkCommand(arguments);
        break;
    case 10:
    case 11:
    case 12:
        dynamicColorCommand(code, arguments, bellTerminated);
        break;
    case 52:
        clipboardCommand(arguments);
        break;
    case 1337:
        inlineImageCommand(arguments);
        break;
    case 104:
    case 110:
    case 111:
    case 112:
        resetColors(code, arguments);
        break;
    default:
        break;  // unknown commands (and the host's own, handled before the engine) are ignored
    }
}

void TerminalEmulator::setTitle(std::string_view text, bool window, bool icon)
{
    const std::string clean = TextCodec::cleanText(text, limits::maxTitleLength);
    if (window) {
        m_title = clean;
        m_sink->titleChanged(m_title);
    }
    if (icon) {
        m_iconTitle = clean;
        m_sink->iconTitleChanged(m_iconTitle);
    }
}

// OSC 4 ; index ; spec [; index ; spec ...]; a spec of "?" asks for the colour.
void TerminalEmulator::paletteCommand(std::string_view arguments, bool bellTerminated)
{
    bool changed = false;
    while (!arguments.empty()) {
        const auto [index, rest] = splitCommand(arguments);
        const auto next = rest.find(';');
        const std::string_view spec = rest.substr(0, next);
        arguments = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        if (index < 0 || index > 255)
            break;
        if (spec == "?") {
            reply("\x1B]4;" + std::to_string(index) + ';' + Palette::formatColor(m_palette.color(index))
                  + (bellTerminated ? "\x07" : "\x1B\\"));
        } else if (const auto rgb = Palette::parseColor(spec)) {
            m_palette.setColor(index, *rgb);
            changed = true;
        }
    }
    if (changed)
        m_sink->paletteChanged();
}

// OSC 10/11/12: each further argument addresses the next colour (10;fg;bg sets both).
void TerminalEmulator::dynamicColorCommand(int first, std::string_view arguments, bool bellTerminated)
{
    bool changed = false;
    for (int code = first; code <= 12 && !arguments.empty(); ++code) {
        const auto next = arguments.find(';');
        const std::string_view spec = arguments.substr(0, next);
        arguments = next == std::string_view::npos ? std::string_view() : arguments.substr(next + 1);
        if (spec == "?") {
            const Rgb rgb = code == 10 ? m_palette.foreground() : code == 11 ? m_palette.background() : m_palette.cursor();
            reply("\x1B]" + std::to_string(code) + ';' + Palette::formatColor(rgb) + (bellTerminated ? "\x07" : "\x1B\\"));
        } else if (const auto rgb = Palette::parseColor(spec)) {
            if (code == 10)
                m_palette.setForeground(*rgb);
            else if (code == 11)
                m_palette.setBackground(*rgb);
            else
                m_palette.setCursor(*rgb);
            changed = true;
        }
    }
    if (changed)
        m_sink->paletteChanged();
}

void TerminalEmulator::resetColors(int command, std::string_view arguments)
{
    switch (command) {
    case 104:
        if (arguments.empty()) {
            for (int i = 0; i < 256; ++i)
                m_palette.setColor(i, m_defaultPalette.color(i));
        }
        while (!arguments.empty()) {
            const auto [index, rest] = splitCommand(arguments);
            if (index >= 0 && index <= 255)
                m_palette.setColor(index, m_defaultPalette.color(index));
            arguments = rest;
        }
        break;
    case 110:
        m_palette.setForeground(m_defaultPalette.foreground());
        break;
    case 111:
        m_palette.setBackground(m_defaultPalette.background());
        break;
    case 112:
        m_palette.setCursor(m_defaultPalette.cursor());
        break;
    default:
        return;
    }
    m_sink->paletteChanged();
}

// OSC 7 ; file://host/path with the path percent-encoded. Anything else is ignored, as is a
// host or a path that is not valid UTF-8 or holds control characters: both go on as text.
void TerminalEmulator::workingDirectoryCommand(std::string_view url)
{
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme)
        return;
    url.remove_prefix(scheme.size());
    const auto slash = url.find('/');
    if (slash == std::string_view::npos)
        return;
    const std::string host(url.substr(0, slash));
    const auto path = TextCodec::percentDecode(url.substr(slash));
    if (!path)
        return;
    const auto isCleanText = [](const std::string &text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return false;
        return TextCodec::cleanText(text, int(text.size())) == text;
    };
    if (!isCleanText(host) || !isCleanText(*path))
        return;
    m_workingDirectory = *path;
    m_sink->workingDirectoryChanged(host, m_workingDirectory);
}

// OSC 8 ; params ; uri starts a link (params may hold "id=..."); an empty uri ends it.
void TerminalEmulator::hyperlinkCommand(std::string_view arguments)
{
    const auto semicolon = arguments.find(';');
    if (semicolon == std::string_view::npos)
        return;
    const std::string_view params = arguments.substr(0, semicolon);
    const std::string_view uri = arguments.substr(semicolon + 1);
    std::string_view linkId;
    for (std::string_view rest = params; !rest.empty();) {
        const auto colon = rest.find(':');
        const std::string_view item = rest.substr(0, colon);
        if (item.substr(0, 3) == "id=")
            linkId = item.substr(3);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    bool printable = true;
    for (char c : uri)
        printable = printable && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    m_screen.pen().hyperlink = uri.empty() || !printable ? 0 : m_screen.internHyperlink(uri, linkId);
}

// OSC 52 ; targets ; base64 writes the clipboard (at most 1 MiB). Reads ("?") are refused:
// a program could otherwise read whatever the user copied elsewhere.
void TerminalEmulator::clipboardCommand(std::string_view arguments)
{
    const auto semicolon = arguments.find(';');
    if (semicolon == std::string_view::npos)
        return;
    std::string targets(arguments.substr(0, semicolon));
    const std::string_view data = arguments.substr(semicolon + 1);
    if (data == "?")
        return;
    const auto decoded = TextCodec::base64Decode(data);
    if (!decoded || decoded->size() > limits::maxClipboardBytes)
        return;
    if (targets.empty())
        targets = "c";
    m_sink->clipboardWrite(targets, *decoded);
}

void TerminalEmulator::dcsDispatch(const VtSequence &sequence, std::string_view payload)
{
    m_repeatable = false;
    if (sequence.id() == sequenceId('q', '$'))
        requestStatusString(payload);
    else if (sequence.id() == sequenceId('q', '+'))
        requestTermcapString(payload);
}

// XTGETTCAP: names in hexadecimal separated by ";". No capability is answered; xterm reports
// the first name it does not know as invalid. Only a well-formed name is echoed, never the
// request as written: reply bytes reach the shell as keystrokes, so raw text there would let
// displayed output type commands. Anything malformed gets no answer.
void TerminalEmulator::requestTermcapString(std::string_view request)
{
    constexpr std::size_t maxNameDigits = 64;
    const std::string_view name = request.substr(0, request.find(';'));
    const bool hex = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
    if (name.empty() || name.size() % 2 != 0 || name.size() > maxNameDigits || !hex)
        return;
    reply("\x1BP0+r" + std::string(name) + "\x1B\\");
}

// DECRQSS: answers for the settings a program may read back; "0$r" for the rest.
void TerminalEmulator::requestStatusString(std::string_view request)
{
    std::string answer;
    if (request == "m") {
        answer = currentRenditionText() + "m";
    } else if (request == "r") {
        answer = std::to_string(m_screen.topMargin() + 1) + ';' + std::to_string(m_screen.bottomMargin() + 1) + 'r';
    } else if (request == "s") {
        answer = std::to_string(m_screen.leftMargin() + 1) + ';' + std::to_string(m_screen.rightMargin() + 1) + 's';
    } else if (request == " q") {
        answer = std::to_string(int(m_modes.cursorStyle)) + " q";
    } else if (request == "\"p") {
        answer = "62;1\"p";
    } else if (request == "\"q") {
        answer = (m_screen.pen().flags & CellFlag::Protected) ? "1\"q" : "0\"q";
    }
    if (answer.empty())
        reply("\x1BP0$r\x1B\\");
    else
        reply("\x1BP1$r" + answer + "\x1B\\");
}

}  // namespace terminal
