#pragma once

#include <QByteArrayView>

#include <functional>

namespace terminal {

// How far ahead of its receiver a pseudo-terminal's output is read. What is read and not yet
// worked through is a backlog the user waits behind (the echo of a key, the prompt after
// Ctrl-C), while output left in the terminal holds the child back at no cost, and a few bytes
// may ask for far more work than reading them (a picture to compose): so the receiver, which
// does the work, sets how far reading may run ahead of it. Each is called on the thread that
// reads (the reading thread, or the owner's for a read it asks for).
struct OutputPacing {
    // Whether what is read now goes to the receiver: output the owner takes for itself (and
    // never hands to the receiver) waits for no work of the receiver's, so it is bound by the
    // reader's limit alone. Paced when not set.
    std::function<bool()> paced;
    // Bytes the receiver takes now on top of those it holds; none (0 or less) until the reader
    // is resumed.
    std::function<qsizetype()> room;
    // The receiver has worked through everything it was handed.
    std::function<bool()> caughtUp;
    // Bytes that may ask for work out of proportion to their size: after them nothing more is
    // read until the receiver has caught up, and its pace has been taken from that work.
    std::function<bool(QByteArrayView)> costly;
    // The reader waits for room (true) or reads again (false): while it waits, what the
    // receiver holds is all that comes for now.
    std::function<void(bool)> waiting;
};

}  // namespace terminal
