// SGR: character rendition, including colon sub-parameters for underline styles and colours.
#include "emulator/TerminalEmulator.h"

namespace terminal {

namespace {

// Reads an extended colour (38, 48, 58) starting at parameter `index` into `color`, which
// a malformed one leaves alone. Both forms are accepted: sub-parameters (38:2::r:g:b,
// 38:2:r:g:b, 38:5:n) and the older semicolon form (38;2;r;g;b, 38;5;n), which consumes the
// following parameters; `index` is advanced past them. (The colour is stored through a
// reference: a returned std::optional is put together in memory and read back whole, which
// stalls the processor.)
void extendedColor(const VtParams &params, int &index, Color &color)
{
    if (params.subCount(index) > 0) {
        const int kind = params.sub(index, 0, -1);
        const int subs = params.subCount(index);
        if (kind == 5 && subs >= 2) {
            color = Color::indexed(std::uint8_t(std::min(params.sub(index, 1, 0), 255)));
        } else if (kind == 2 && subs >= 4) {
            // With five or more sub-parameters the first after "2" is the colour space.
            const int first = subs >= 5 ? 2 : 1;
            auto component = [&](int i) { return std::uint8_t(std::min(params.sub(index, first + i, 0), 255)); };
            color = Color::rgb(component(0), component(1), component(2));
        }
        return;
    }
    const int kind = params.value(index + 1, -1);
    if (kind == 5 && index + 2 < params.count()) {
        color = Color::indexed(std::uint8_t(std::min(params.value(index + 2, 0), 255)));
        index += 2;
    } else if (kind == 2 && index + 4 < params.count()) {
        auto component = [&](int i) { return std::uint8_t(std::min(params.value(index + 2 + i, 0), 255)); };
        color = Color::rgb(component(0), component(1), component(2));
        index += 4;
    } else {
        index = params.count();  // malformed: the rest cannot be read reliably
    }
}

void appendColor(std::string &out, int base, Color color)
{
    switch (color.kind()) {
    case Color::Kind::Default:
        return;
    case Color::Kind::Indexed:
        if (base != 58 && color.index() < 8)
            out += ';' + std::to_string(base - 8 + color.index());
        else if (base != 58 && color.index() < 16)
            out += ';' + std::to_string(base - 8 + 60 + color.index() - 8);
        else
            out += ';' + std::to_string(base) + ":5:" + std::to_string(color.index());
        return;
    case Color::Kind::Rgb:
        out += ';' + std::to_string(base) + ":2::" + std::to_string(color.red()) + ':' + std::to_string(color.green())
            + ':' + std::to_string(color.blue());
        return;
    }
}

}  // namespace

void TerminalEmulator::selectGraphicRendition(const VtParams &params)
{
    Pen &pen = m_screen.pen();
    // A link spans rendition changes (only OSC 8 ends it), and so does DECSCA's protection.
    auto reset = [&pen] {
        const std::uint32_t link = pen.hyperlink;
        const std::uint16_t protection = pen.flags & CellFlag::Protected;
        pen = Pen {};
        pen.hyperlink = link;
        pen.flags = protection;
    };
    if (params.count() == 0) {
        reset();
        return;
    }
    for (int i = 0; i < params.count(); ++i) {
        const int p = params.value(i, 0);
        switch (p) {
        case 0:
            reset();
            break;
        case 1:
            pen.flags |= CellFlag::Bold;
            break;
        case 2:
            pen.flags |= CellFlag::Faint;
            break;
        case 3:
            pen.flags |= CellFlag::Italic;
            break;
        case 4: {
            const int style = params.subCount(i) > 0 ? params.sub(i, 0, 1) : 1;
            if (style <= int(UnderlineStyle::Dashed))
                pen.flags = withUnderline(pen.flags, UnderlineStyle(style));
            break;
        }
        case 5:
        case 6:
            pen.flags |= CellFlag::Blink;
            break;
        case 7:
            pen.flags |= CellFlag::Inverse;
            break;
        case 8:
            pen.flags |= CellFlag::Invisible;
            break;
        case 9:
            pen.flags |= CellFlag::Strike;
            break;
        case 21:
            pen.flags = withUnderline(pen.flags, UnderlineStyle::Double);
            break;
        case 22:
            pen.flags &= ~(CellFlag::Bold | CellFlag::Faint);
            break;
        case 23:
            pen.flags &= ~CellFlag::Italic;
            break;
        case 24:
            pen.flags = withUnderline(pen.flags, UnderlineStyle::None);
            break;
        case 25:
            pen.flags &= ~CellFlag::Blink;
            break;
        case 27:
            pen.flags &= ~CellFlag::Inverse;
            break;
        case 28:
            pen.flags &= ~CellFlag::Invisible;
            break;
        case 29:
            pen.flags &= ~CellFlag::Strike;
            break;
        case 38:
            extendedColor(params, i, pen.foreground);
            break;
        case 39:
            pen.foreground = Color {};
            break;
        case 48:
            extendedColor(params, i, pen.background);
            break;
        case 49:
            pen.background = Color {};
            break;
        case 53:
            pen.flags |= CellFlag::Overline;
            break;
        case 55:
            pen.flags &= ~CellFlag::Overline;
            break;
        case 58:
            extendedColor(params, i, pen.underlineColor);
            break;
        case 59:
            pen.underlineColor = Color {};
            break;
        default:
            if (p >= 30 && p <= 37)
                pen.foreground = Color::indexed(std::uint8_t(p - 30));
            else if (p >= 40 && p <= 47)
                pen.background = Color::indexed(std::uint8_t(p - 40));
            else if (p >= 90 && p <= 97)
                pen.foreground = Color::indexed(std::uint8_t(p - 90 + 8));
            else if (p >= 100 && p <= 107)
                pen.background = Color::indexed(std::uint8_t(p - 100 + 8));
            break;
        }
    }
}

// The current rendition as SGR parameters, for DECRQSS.
std::string TerminalEmulator::currentRenditionText() const
{
    const Pen &pen = m_screen.pen();
    std::string out = "0";
    static constexpr std::pair<std::uint16_t, const char *> flags[] = {
        {CellFlag::Bold, "1"},   {CellFlag::Faint, "2"},     {CellFlag::Italic, "3"}, {CellFlag::Blink, "5"},
        {CellFlag::Inverse, "7"}, {CellFlag::Invisible, "8"}, {CellFlag::Strike, "9"}, {CellFlag::Overline, "53"},
    };
    for (const auto &[flag, text] : flags)
        if (pen.flags & flag)
            out += std::string(";") + text;
    switch (underlineOf(pen.flags)) {
    case UnderlineStyle::None:
        break;
    case UnderlineStyle::Single:
        out += ";4";
        break;
    default:
        out += ";4:" + std::to_string(int(underlineOf(pen.flags)));
        break;
    }
    appendColor(out, 38, pen.foreground);
    appendColor(out, 48, pen.background);
    appendColor(out, 58, pen.underlineColor);
    return out;
}

}  // namespace terminal
