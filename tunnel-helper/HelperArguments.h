#pragma once

#include <string>
#include <vector>

// The helper's command line: target host, target port and session token, checked in that order.
struct HelperArguments {
    std::string host;   // trimmed of white space
    std::string port;   // plain decimal, 1 to 65535
    std::string token;  // 1 to 128 ASCII letters or digits

    // Checks the arguments (without the program name). On failure returns false and sets
    // `error` to the message for standard error.
    static bool parse(const std::vector<std::string> &arguments, HelperArguments &out, std::string &error);
};
