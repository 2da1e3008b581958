// The book files in use and where they are found: book.bin, the selection books books.bin and
// bookc.bin, and the selection book the probe reads.
#pragma once

#include <cstdio>

constexpr int BOOK_PATH_SIZE = 128;

extern char book_path[BOOK_PATH_SIZE];  // the directory of the three book files
extern FILE* book_file;                 // book.bin
extern FILE* books_file;                // the book-selection file in use
extern FILE* normal_bs_file;            // books.bin
extern FILE* computer_bs_file;          // bookc.bin

// Opens book.bin (for update when it may be written), books.bin and bookc.bin under book_path
// and closes a book.bin of an older format.
void OpenBookFiles();
