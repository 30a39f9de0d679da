#pragma once

// Where the AI command assistant of a window stands: closed, the user writing a request, a
// request in flight, suggestions shown, or the last request or fill failed.
enum class AICommandAssistantPhase { hidden, composing, generating, review, failed };

// What the assistant says for a moment after it closed: a command was typed into a tab
// (`production` when that tab's environment is production), or the user dismissed it.
struct AICommandAssistantNotice {
    enum class Kind { filled, ended };

    Kind kind = Kind::ended;
    bool production = false;

    static AICommandAssistantNotice filled(bool production) { return {Kind::filled, production}; }
    static AICommandAssistantNotice ended() { return {Kind::ended, false}; }

    bool operator==(const AICommandAssistantNotice &) const = default;
};
