// The whole-file writer itself: the old file stays until every byte of the new one is written.
#include "platform/wholefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Checks the whole-file writer from open to outcome: OpenWholeFile supplies a stream, text goes
// into it, and CommitWholeFile puts it under the final name, while DiscardWholeFile or the end of
// the WholeFile's life drops it. OpenAndWrite does the first two steps, and the sorted list from
// Names shows whether a temporary file stayed behind. The tests on links and the full device are
// built only outside Windows.
std::vector<std::string> Names(const TemporaryFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Opens the file and writes the text out of the stream's buffer.
void OpenAndWrite(WholeFile* file, const std::string& name, const char* text) {
  ASSERT_TRUE(OpenWholeFile(file, name.c_str()));
  std::fputs(text, file->stream);
  // Without the flush the text could still sit in the buffer, and a writer that worked directly on
  // the old file would go unnoticed.
  std::fflush(file->stream);
}

TEST(WholeFile, TheNewFileReplacesTheOldOnlyAtTheCommit) {
  TemporaryFolder folder;
  folder.Write("f", "old");
  WholeFile file;
  ASSERT_NO_FATAL_FAILURE(OpenAndWrite(&file, folder.File("f"), "new text"));
  EXPECT_EQ(folder.Read("f"), "old");
  EXPECT_TRUE(CommitWholeFile(&file));
  EXPECT_EQ(folder.Read("f"), "new text");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"f"});
  // A name that did not exist is created.
  ASSERT_NO_FATAL_FAILURE(OpenAndWrite(&file, folder.File("g"), "g"));
  // The same WholeFile serves again after a commit.
  EXPECT_TRUE(CommitWholeFile(&file));
  EXPECT_EQ(folder.Read("g"), "g");
}

TEST(WholeFile, WhatIsNotCommittedIsDropped) {
  TemporaryFolder folder;
  folder.Write("f", "old");
  {
    WholeFile file;
    ASSERT_NO_FATAL_FAILURE(OpenAndWrite(&file, folder.File("f"), "dropped"));
    // Two names: f and the temporary file that holds the new text.
    EXPECT_EQ(Names(folder).size(), 2u) << "the new text is in a file of its own";
  }
  WholeFile file;
  ASSERT_NO_FATAL_FAILURE(OpenAndWrite(&file, folder.File("f"), "dropped"));
  DiscardWholeFile(&file);
  // A commit after a discard must report failure and leave f alone.
  EXPECT_FALSE(CommitWholeFile(&file));
  EXPECT_EQ(folder.Read("f"), "old");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"f"});
  // A folder that does not exist fails at the open.
  EXPECT_FALSE(OpenWholeFile(&file, folder.File("missing/f").c_str()));
}

TEST(WholeFile, UniqueFilesAreNeverShared) {
  TemporaryFolder folder;
  std::string first, second;
  std::FILE* one = CreateUniqueFile(folder.File("sort.1"), &first);
  // The first file is still open and has the same requested name, so the second call must find
  // another.
  std::FILE* two = CreateUniqueFile(folder.File("sort.1"), &second);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(first, second);
  // The requested path stays as the start of the name made from it.
  EXPECT_EQ(first.rfind(folder.File("sort.1"), 0), 0u) << first;
  EXPECT_TRUE(SameFile(first.c_str(), first.c_str()));
  EXPECT_FALSE(SameFile(first.c_str(), second.c_str()));
  EXPECT_FALSE(SameFile(first.c_str(), folder.File("missing").c_str()));
  std::fclose(one);
  std::fclose(two);
}

#ifndef _WIN32
TEST(WholeFile, ALinkStaysAndItsTargetIsReplaced) {
  TemporaryFolder folder;
  fs::create_directory(folder.File("real"));
  folder.Write("real/f", "old");
  fs::create_symlink("real/f", folder.File("link"));
  // SameFile follows links, so two different paths to one file count as the same.
  EXPECT_TRUE(SameFile(folder.File("link").c_str(), folder.File("real/f").c_str()));
  WholeFile file;
  ASSERT_NO_FATAL_FAILURE(OpenAndWrite(&file, folder.File("link"), "new"));
  EXPECT_TRUE(CommitWholeFile(&file));
  EXPECT_TRUE(fs::is_symlink(folder.File("link")));
  EXPECT_EQ(folder.Read("real/f"), "new");
}

TEST(WholeFile, AFullDeviceIsWrittenInPlaceAndFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  WholeFile file;
  ASSERT_TRUE(OpenWholeFile(&file, "/dev/full"));
  // An empty temporary name means that the stream writes straight to the target.
  EXPECT_TRUE(file.temporary.empty());
  std::fputs("text", file.stream);
  // Four characters normally stay in the stream's buffer, so the device's error first shows when
  // the commit writes them out.
  EXPECT_FALSE(CommitWholeFile(&file));
  EXPECT_EQ(file.error, ENOSPC);
  EXPECT_EQ(std::string(WholeFileError(&file)).rfind("ERROR: unable to write /dev/full (", 0), 0u);
}
#endif

}  // namespace
