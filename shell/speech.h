// Speaking words and moves through the external "./speak" program.
#pragma once

extern int speech;  // speak moves and results (the speech command)

// Starts "./speak <text>" without a shell and without waiting for it. A program that cannot be
// started, or one that ended with a failure, is reported on standard error after `prefix`
// ("main() system() error: ").
void Speak(const char* text, const char* prefix);
// Sounds the bell (the character of the alarm command, none when it is 0).
void Alarm();
