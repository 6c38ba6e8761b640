// The text console: the screen in colour, straight from the program, and the keyboard.
#pragma once

// Clears the text window to blanks in the current attribute; the cursor goes to the top left.
void clrscr();
// Attribute becomes (attribute AND 70h) OR (color AND 8Fh).
void textcolor(int newcolor);
// Attribute becomes (attribute AND 8Fh) OR ((color × 16) AND 70h): only three bits count.
void textbackground(int newcolor);
// Formats as printf does and writes at the cursor in the current attribute. CR goes to the left
// edge, LF one row down (the column kept), BEL beeps, BS steps left. Returns the characters
// written.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Waits for one key and returns its code, 0 to 255, without echo. A key without a character
// gives 0, then its scan code on the next call. Ctrl+C is 3 and does not stop the program.
int getch();
