#pragma once

class QWidget;

namespace varnok {

// The window's wait for a statement that the server keeps waiting (a lock
// held by another user): installed as the connection's wait handler.
//
// The wait runs a local event loop on the user-interface thread until the
// connection's socket turns readable, so the windows keep painting and
// the desktop never sees a program that does not respond; the client
// library then reads the answer as usual. The dataset, the connection and
// the library's handle stay on the one thread (none of them could be
// handed to a worker thread safely), and no statement is ever abandoned
// half-read. Clicks, keys and close requests to the program's windows are
// swallowed meanwhile, so no handler runs in the middle of another.
//
// After about a second (counted from the statement's start) the modal box
// "Čekám na databázový server…" offers "Zrušit"; it and Esc end the wait.
// Returns true when the answer has arrived, false when the user ended the
// wait (the connection then ends the statement on the server).
bool waitForServer(QWidget *owner, int socket, int waitedMs);

} // namespace varnok
