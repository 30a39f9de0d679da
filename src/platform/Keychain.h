#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// The user's keyring (the Secret Service, through qtkeychain), one generic-password item per
// service and account, made synchronous for the caller.
//
// Every call blocks the calling thread until the keyring answers or the timeout passes. The
// work runs on one private worker thread that owns every keyring job; the caller waits on a
// semaphore, not in a nested event loop, so no timer, socket or input event of the caller's
// thread can run (and re-enter the caller) while it waits. The price is that a keyring which
// asks the user to unlock it holds the caller for up to the timeout; that is the same
// contract as a blocking keychain call and bounded by the timeout.
//
// A call that times out is reported as an error, but the keyring may still carry it out
// later (a write may land after the caller was told it failed); later calls queue behind it
// and run once it is done. A call that fails otherwise (not locked, not refused) is made once
// more on a fresh connection to the keyring: one that was restarted answers then.
//
// The insecure plaintext fallback of qtkeychain is never used. A keyring that is locked (the
// user refused to unlock it) is an error, never "not found". A QCoreApplication must exist;
// this is the process's only user of qtkeychain.
namespace Keychain {

enum class Status {
    Ok,        // read: the item exists (its data may be empty); write, remove: done
    NotFound,  // read only: no such item
    Error,     // no keyring, locked, refused, timed out, ...; errorText says which
};

struct Result {
    Status status = Status::Error;
    QByteArray data;    // read: the item's bytes
    QString errorText;  // Error: a description for logs (never holds a secret)

    bool ok() const { return status == Status::Ok; }
};

inline constexpr std::chrono::milliseconds defaultTimeout{30000};

// The item's bytes exactly as written (binary-safe).
Result read(const QString &service, const QString &account, std::chrono::milliseconds timeout = defaultTimeout);
// Creates the item or replaces its data in place.
Result write(const QString &service, const QString &account, const QByteArray &data,
             std::chrono::milliseconds timeout = defaultTimeout);
// Deletes the item; a missing item is Ok.
Result remove(const QString &service, const QString &account, std::chrono::milliseconds timeout = defaultTimeout);

}  // namespace Keychain
