// The other side of question_process.h: the game's executable started with a hidden
// argument shows one box and ends.
#pragma once

namespace quorvane::app {

// Both tie whatever the box process forks (SDL draws its X11 box in a child) to the box
// process, as the game ties the box process to itself: the box goes when the game ends.
//
// Reads the encoded question from the descriptor (to its end), shows it in a box with the
// buttons Yes (Enter) and No (Esc; closing the box answers No too) and returns the exit
// status: exitYes, exitNo, or exitUnavailable when the question is garbled or no box can be
// shown on this desktop. Needs no window of its own and no SDL_Init.
int runQuestionBox(int fd);

// Reads an encoded message the same way and shows it in a box with one button, OK (Enter
// and Esc choose it too, as does closing the box). Returns exitYes once the box is closed,
// exitUnavailable when the message is garbled or no box can be shown.
int runMessageBox(int fd);

} // namespace quorvane::app
