#pragma once

#include "emulator/TerminalEmulator.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the terminal tests: run bytes through an emulator and read the screen
// back as text rows.
namespace terminaltest {

// Test names from a case's `name` field: letters and digits kept, the rest as underscores.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info &info) const
    {
        std::string name;
        for (char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    }
};

inline std::vector<std::string> screenRows(const terminal::TerminalScreen &screen)
{
    std::vector<std::string> rows;
    for (int r = 0; r < screen.size().rows; ++r)
        rows.push_back(screen.rowText(r));
    return rows;
}

// Collects replies and events so tests can assert on them.
struct Recorder : terminal::TerminalEventSink {
    std::string replies;
    std::vector<std::string> events;

    void attach(terminal::TerminalEmulator &emulator)
    {
        emulator.setEventSink(this);
        emulator.setReplyHandler([this](std::string_view bytes) { replies += bytes; });
    }
    void titleChanged(const std::string &title) override { events.push_back("title:" + title); }
    void iconTitleChanged(const std::string &title) override { events.push_back("icon:" + title); }
    void workingDirectoryChanged(const std::string &host, const std::string &path) override
    {
        events.push_back("cwd:" + host + ":" + path);
    }
    void bell() override { events.push_back("bell"); }
    void clipboardWrite(const std::string &targets, const std::string &data) override
    {
        events.push_back("clipboard:" + targets + ":" + data);
    }
    void paletteChanged() override { events.push_back("palette"); }
    void cursorStyleChanged(terminal::CursorStyle style) override
    {
        events.push_back("cursor:" + std::to_string(int(style)));
    }
    void alternateScreenChanged(bool active) override { events.push_back(active ? "alternate:on" : "alternate:off"); }
};

}  // namespace terminaltest
