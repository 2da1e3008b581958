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
int CheckInput();
int ReadParse(char* line, char* tokens[], const char* delimiters);
std::int64_t atoiKMB(const char* text);
int ParseTime(const char* text);
int StrCnt(const char* text, char character);
