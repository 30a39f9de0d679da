#pragma once

class QTemporaryDir;
class TerminalSession;

// What the whole-app benchmarks share: a throw-away home for the app, and the moment a tab's
// shell waits at its prompt.
namespace AppBenchmark {

// Makes config, data, cache and a private runtime folder in `home`, gives bash a plain "$ "
// prompt there, and points HOME, the XDG folders and SHELL at it. Call before the application
// object exists.
void useThrowawayHome(const QTemporaryDir &home);

// The tab's shell has the terminal and its line editor reads keys one by one: the prompt is out
// and nothing runs in front of it.
bool atPrompt(TerminalSession *tab);

}  // namespace AppBenchmark
