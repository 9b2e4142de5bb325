// The wait cursor: a process-wide count kept in the run time's shared GUI
// record, so that every script window and the message hook see the same
// state. While the count is above 0 script windows show the system's wait
// cursor, refuse hit tests and mouse activation, and the hook swallows
// input; the cursor shown before the first Begin comes back with the last
// End. The global functions that scripts call drive it.
#pragma once

namespace zk::gui {

// Raises the count; the first raise remembers the cursor and shows the
// wait cursor.
void BeginWaitCursor();
// Lowers the count (never below 0); reaching 0 shows the remembered
// cursor again.
void EndWaitCursor();
// Whether the count is above 0.
bool IsWaitCursorActive();

}  // namespace zk::gui
