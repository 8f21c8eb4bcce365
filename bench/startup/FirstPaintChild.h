#pragma once

// The two processes of the first-paint case, started afresh for every round by bench_startup
// itself. Each connects to the bench's listener on 127.0.0.1, sends its first request and, once
// the bases message has arrived, shows its window; when that window has painted and the event
// loop has nothing left to do, it prints the steady clock's time in nanoseconds on a line of
// its own and ends.
//  - real: the program as main() builds it (settings from its user store, which point it at
//    the listener); the bases message creates its calculation window.
//  - floor: a bare QApplication with a QTcpSocket, which on the bases message builds a window
//    with the same controls (kind, place, size, text) and font as the program's calculation
//    window, read from the file the real one wrote (real writes it when given a path).

int runRealFirstPaint(int argc, char** argv, const char* controlsOut);
int runFloorFirstPaint(int argc, char** argv, const char* host, int port, const char* controlsIn);
