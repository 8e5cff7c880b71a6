#pragma once

#include <functional>

class QObject;

namespace Corvane {

// Calls handed to the thread of a QObject through its event queue, the one
// way our code hands a closure to another thread's event loop.
//
// Qt hands the call over under its own locks, inside the Qt library, where
// ThreadSanitizer sees no lock; the closure would look written on one thread
// and read on another unordered. So each call also passes one mutex of ours:
// the poster holds it until Qt has the call, the receiving thread takes it
// before it touches the call. A ThreadSanitizer report then means a race of
// our own.

// Runs call on receiver's thread, later; it is dropped unrun when receiver
// goes first.
void PostQueuedCall(QObject* receiver, std::function<void()> call);

// Runs call on receiver's thread and waits until it has run, or has been
// dropped unrun (receiver gone); answers whether it ran. On receiver's own
// thread the call runs at once. The receiver's thread must not be waiting
// for the caller.
bool AwaitQueuedCall(QObject* receiver, std::function<void()> call);

}  // namespace Corvane
