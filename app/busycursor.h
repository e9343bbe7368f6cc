#pragma once

namespace varnok {

// The wait cursor over every window while the server keeps a statement
// waiting (a lock held by another user, say). The thread is blocked then,
// so the change is sent to the display at once instead of at the next
// pass of the event loop.
void showBusyCursor(bool busy);

} // namespace varnok
