/*
 * Opens the book files under book_path and keeps their handles in globals for the rest of the
 * program. OpenBookFiles first opens all three, then checks the format word of book.bin and closes
 * the main and normal selection books when it is too old. A null handle means that the book is not
 * available.
 */
#include "book/books.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "book/bookfile.h"
#include "engine/print.h"

char book_path[BOOK_PATH_SIZE] = ".";
FILE* book_file = nullptr;
FILE* books_file = nullptr;
FILE* normal_bs_file = nullptr;
FILE* computer_bs_file = nullptr;

namespace {

constexpr int BOOK_NAME_SIZE = 256;
constexpr std::uint32_t OLDEST_BOOK_FORMAT = 0x16FFFF;  // last word of books before 23.0

void BookName(char* name, const char* file) {
  std::snprintf(name, BOOK_NAME_SIZE, "%s/%s", book_path, file);
}

void InitializeBookFiles() {
  char name[BOOK_NAME_SIZE];
  BookName(name, "book.bin");
  book_file = std::fopen(name, "rb+");
  // A book that cannot be written is still opened for reading, which loses learning but keeps the
  // book moves.
  if (!book_file) {
    book_file = std::fopen(name, "rb");
    if (book_file) {
      Print(DISPLAY_ALWAYS, "unable to open book file [%s/book.bin] for \"write\".\n", book_path);
      Print(DISPLAY_INFO, "learning is disabled\n");
    } else {
      Print(DISPLAY_ALWAYS, "unable to open book file [%s/book.bin].\n", book_path);
      Print(DISPLAY_INFO, "book is disabled\n");
    }
  }
  BookName(name, "books.bin");
  // Both names share one handle, so it must be closed only once.
  books_file = normal_bs_file = std::fopen(name, "rb");
  if (!books_file) Print(DISPLAY_INFO, "unable to open book file [%s/books.bin].\n", book_path);
  BookName(name, "bookc.bin");
  computer_bs_file = std::fopen(name, "rb");
  if (computer_bs_file)
    Print(DISPLAY_INFO, "found computer opening book file [%s/bookc.bin].\n", book_path);
}

// The last word of book.bin tells the format; an unreadable word counts as an old book.
void CheckBookVersion() {
  if (!book_file) return;
  // The word stays zero when it cannot be read, and zero fails the format test below.
  unsigned char word[4] = {};
  // Cleared so that an error left by an earlier call is not reported here.
  errno = 0;
  if (std::fseek(book_file, -static_cast<long>(sizeof word), SEEK_END) != 0 ||
      std::fread(word, sizeof word, 1, book_file) != 1) {
    std::fprintf(stderr, "Initialize() fread error: %s\n",
                 errno ? std::strerror(errno) : "book.bin is too short");
  }
  const std::uint32_t format = BookIn32(word);
  // Version 23.0 gives 0x170000, the first value to pass.
  if (format > OLDEST_BOOK_FORMAT) return;
  Print(DISPLAY_ALWAYS, "\nERROR!  book.bin not made by version 23.0 or later\n");
  std::fclose(book_file);
  if (books_file) std::fclose(books_file);
  book_file = books_file = normal_bs_file = nullptr;
}

}  // namespace

void OpenBookFiles() {
  InitializeBookFiles();
  CheckBookVersion();
}
