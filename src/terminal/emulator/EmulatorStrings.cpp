// OSC and DCS strings: titles, working directory, colours, hyperlinks, clipboard and
// status-string requests.
#include "emulator/TerminalEmulator.h"

#include "core/Limits.h"
#include "screen/Utf8.h"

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

// Decodes UTF-8 leniently (bad bytes become U+FFFD) and drops control characters, so a
// title can never smuggle a control sequence into whoever displays it.
std::string cleanText(std::string_view text, int maxCharacters)
{
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i < text.size() && count < maxCharacters;) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c;
        int length;
        if (b < 0x80) {
            c = b;
            length = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            length = 4;
        } else {
            c = 0xFFFD;
            length = 1;
        }
        bool valid = i + std::size_t(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid || (length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            c = 0xFFFD;
            length = 1;
        }
        i += std::size_t(length);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            continue;
        appendUtf8(out, c);
        ++count;
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0)
            return std::nullopt;
        out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else {
            return std::nullopt;
        }
        if (padding > 0)
            return std::nullopt;  // data after padding
        buffer = (buffer << 6) | unsigned(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    if (padding > 2)
        return std::nullopt;
    return out;
}

}  // namespace

void TerminalEmulator::oscDispatch(std::string_view payload, bool bellTerminated)
{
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
    const std::string clean = cleanText(text, limits::maxTitleLength);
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
// path that decodes to control characters.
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
    const auto path = percentDecode(url.substr(slash));
    if (!path)
        return;
    for (char c : *path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return;
    if (cleanText(*path, int(path->size())) != *path)
        return;  // not valid UTF-8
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
    std::string linkId;
    for (std::string_view rest = params; !rest.empty();) {
        const auto colon = rest.find(':');
        const std::string_view item = rest.substr(0, colon);
        if (item.substr(0, 3) == "id=")
            linkId = std::string(item.substr(3));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    bool printable = true;
    for (char c : uri)
        printable = printable && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    m_screen.pen().hyperlink = uri.empty() || !printable ? 0 : m_screen.hyperlinks().intern(std::string(uri), linkId);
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
    const auto decoded = base64Decode(data);
    if (!decoded || decoded->size() > limits::maxClipboardBytes)
        return;
    if (targets.empty())
        targets = "c";
    m_sink->clipboardWrite(targets, *decoded);
}

void TerminalEmulator::dcsDispatch(const VtSequence &sequence, std::string_view payload)
{
    if (sequence.id() == sequenceId('q', '$'))
        requestStatusString(payload);
    else if (sequence.id() == sequenceId('q', '+'))
        reply("\x1BP0+r" + std::string(payload.substr(0, 256)) + "\x1B\\");  // no termcap answers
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
        answer = "0\"q";
    }
    if (answer.empty())
        reply("\x1BP0$r\x1B\\");
    else
        reply("\x1BP1$r" + answer + "\x1B\\");
}

}  // namespace terminal
