// The graphics library: a 16-colour graphics mode, loaded from its driver file.
#pragma once

#include <cstdint>

// Detects the adapter, reads the driver file EGAVGA.BGI from `pathtodriver` ("" is the current
// directory) afresh, and enters the adapter's highest mode: the screen cleared to colour 0, the
// default palette, background 0. On failure the code is recorded for graphresult, also written
// to *graphdriver, and the library stays uninitialised. The adapter is always detected; the
// driver number passed in is not read.
void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver);
// The code of the last failure, 0 if none; reading it resets it.
int graphresult();
// The text for a code, in a buffer that the next call reuses.
char* grapherrormsg(int errorcode);
// Palette entry 0 takes the colour of entry `color`; colours outside 0..15 are ignored.
void setbkcolor(int color);
// One pixel in palette index `color` (its low 8 bits); nothing is drawn off the screen.
void putpixel(int x, int y, int color);
// Back to text mode, with the text screen blank; the library is uninitialised again.
void closegraph();
