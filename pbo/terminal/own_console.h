#pragma once

// A console program that Explorer starts (a double click, items dropped on it)
// gets a console window of its own, which closes the moment the program ends:
// whatever it said is gone before it can be read. Such a start is told by the
// console's process list holding this process alone; started from a console
// window, the shell shares the console and the list holds two or more.

namespace pbo {

// Whether the tool was started on a console of its own, with its standard input,
// output and error all on that console (output sent to a file or a pipe is never
// waited over). Ask at the start, before anyone else can attach to the console.
// Never true outside Windows.
bool OnConsoleOfItsOwn();

// Asks for a key on the console and waits for one; keys pressed before the
// question are dropped, so that a key pressed while the tool worked does not
// close the window unread.
void WaitForKeyPress();

}  // namespace pbo
