#pragma once

// Which hop of a route something concerns: a jump host by its 1-based position, the
// profile's own host, or unknown.
struct SSHRouteDiagnosticStepKind {
    enum class Hop { jump, target, unknown };

    Hop hop = Hop::unknown;
    int jumpNumber = 0;  // only for jump hops

    static SSHRouteDiagnosticStepKind jump(int number) { return {Hop::jump, number}; }
    static SSHRouteDiagnosticStepKind target() { return {Hop::target, 0}; }
    static SSHRouteDiagnosticStepKind unknown() { return {Hop::unknown, 0}; }

    bool operator==(const SSHRouteDiagnosticStepKind &) const = default;
};
