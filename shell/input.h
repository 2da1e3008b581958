// Line input from the current stream, polling, and tokenising.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int BUFFER_SIZE = 4096;
constexpr int MAX_ARGS = 512;
constexpr int ARG_SIZE = 256;

extern char cmd_buffer[BUFFER_SIZE];
extern FILE* input_stream;
extern char buffer[BUFFER_SIZE];
extern char* args[MAX_ARGS];
extern int nargs;
extern int batch_mode;

// Points args at its token buffers.
void InitializeInput();
int Read(int wait, char* line);
int ReadInput();
void ReadClear();
// Makes an admitted command file (AdmitCommandFile) the input stream; the current input resumes
// when the file ends or runs exit.
void InputPush(FILE* file);
// How many command files the input stream stack holds.
int InputDepth();
// Ends the current command file and its pending lines; at the keyboard only the typed-ahead
// lines go.
void InputExit();
// Whether the line last handed out by Read was typed at a terminal. The answer is given once:
// lines run from inside a command (files, composed lines) never count as typed.
bool LineFromTerminal();
int CheckInput();
int ReadParse(char* line, char* tokens[], const char* delimiters);
std::int64_t atoiKMB(const char* text);
int ParseTime(const char* text);
int StrCnt(const char* text, char character);
