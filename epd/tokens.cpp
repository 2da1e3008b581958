/*
 * Keeps one global list of tokens, each with its own copy of its text. A new split frees the old
 * list first, so pointers from EPDTokenAt last only until the next split or release.
 */
#include "epd/tokens.h"

#include <cstring>

#include "epd/kit.h"
#include "epd/text.h"

EPDToken* epd_first_token = nullptr;
EPDToken* epd_last_token = nullptr;

void EPDReleaseTokens() {
  while (epd_first_token != nullptr) {
    EPDToken* next = epd_first_token->next;
    EPDMemoryRelease(epd_first_token->text);
    EPDMemoryRelease(epd_first_token);
    epd_first_token = next;
  }
  epd_last_token = nullptr;
}

void EPDSplitTokens(const char* line) {
  // The old texts go before line is read, so line must not point into a token.
  EPDReleaseTokens();
  const char* cursor = line;
  while (true) {
    while (*cursor != '\0' && EPDIsBlank(*cursor)) cursor++;
    // Trailing blanks end here without adding an empty token; a blank line leaves the list empty.
    if (*cursor == '\0') return;
    const char* start = cursor;
    while (*cursor != '\0' && !EPDIsBlank(*cursor)) cursor++;
    const std::size_t length = static_cast<std::size_t>(cursor - start);
    EPDToken* token = static_cast<EPDToken*>(EPDMemoryGrab(sizeof(EPDToken)));
    token->text = static_cast<char*>(EPDMemoryGrab(length + 1));
    std::memcpy(token->text, start, length);
    token->text[length] = '\0';
    EPDLinkLast(epd_first_token, epd_last_token, token);
  }
}

int EPDTokenTotal() {
  int total = 0;
  for (const EPDToken* token = epd_first_token; token != nullptr; token = token->next) total++;
  return total;
}

// A negative index or one past the end gives null.
const char* EPDTokenAt(int index) {
  if (index < 0) return nullptr;
  const EPDToken* token = epd_first_token;
  for (int i = 0; token != nullptr && i < index; i++) token = token->next;
  return token == nullptr ? nullptr : token->text;
}
