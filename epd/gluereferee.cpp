/*
 * Plays games for a referee by reading EPD lines from one file and appending replies to another.
 * The loop owns both files and every record; the handler passes each record with its refcom to
 * Handle, which picks the action. The engine's root position, its game file, the toolkit's
 * position and the toolkit's game advance together, since each move goes through PlayBoth. A reset
 * has to come before any command that needs a game, because it creates the game. The caller's own
 * game and game file are set aside for the session and put back after it.
 */
#include "epd/gluereferee.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/position.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "epd/game.h"
#include "epd/gluepgn.h"
#include "epd/glueprocess.h"
#include "epd/gluetransfer.h"
#include "epd/kit.h"
#include "epd/moves.h"
#include "epd/parse.h"
#include "epd/record.h"
#include "epd/san.h"

namespace {

constexpr std::size_t GAME_RECORD_TEXT = EG_GAME_RECORD_TEXT - 1;  // the longest move text

// The files of this process: the engine's game file in slave mode and the concluded games.
std::string SlaveFileName(const char* format) {
  // The process id is cut to 16 bits and may come out negative: 40000 becomes -25536 and gives
  // "h-25536.pml", still well within the buffer.
  char name[32];
  std::snprintf(name, sizeof name, format, static_cast<short>(getpid()));
  return name;
}

std::string GameFileName() { return SlaveFileName("h%05hd.pml"); }

// A reference to the engine's own handle, so assigning to it here changes the file the engine
// writes to.
FILE*& GameFile() { return *eg_host.game_file; }

void CloseGameFile() {
  if (GameFile()) std::fclose(GameFile());
  GameFile() = nullptr;
  std::remove(GameFileName().c_str());
}

// The pointer is cleared so that Handle asks for a reset before the next game command.
void ReleaseSlaveGame() {
  EPDGameRelease(EGDefaultGame);
  EGDefaultGame = nullptr;
}

// A refcom the program cannot carry out ends slave mode; the message says why.
bool Fault(const char* why) {
  std::printf("EPDCommHandler: %s\n", why);
  return false;
}

// The engine's move on the root position and in the game file, and the toolkit's copy of it in
// the game and on its position.
void PlayBoth(int move, const EPDMove* kit_move, const char* text) {
  // The game file's record number is taken before the side and move number change: White's move 1
  // gives 2 - 1 - 1 = 0, Black's gives 2 - 0 - 1 = 1, White's move 2 gives 2.
  SearchBlock* tree = block[0];
  if (GameFile()) eg_host.write_game_record(2 * move_number - game_wtm - 1, text);
  MakeMoveRoot(tree, game_wtm, move);
  game_wtm ^= 1;
  if (game_wtm) move_number++;
  EPDGameAddMove(EGDefaultGame, kit_move);
  // The move is looked up in the current legal list, which KitMoveOf has just made for this
  // position. Dropping the stacks afterwards makes the move permanent, so a long game does not
  // fill them.
  EPDExecuteUpdate(kit_move);
  EPDDropPlyStacks();
}

// The toolkit's legal move that the engine's move is, or none.
const EPDMove* KitMoveOf(int move) {
  // SAN text is the bridge between the two sides, whose piece codes differ.
  EPDListMoves();
  return EPDSANDecodeFlex(OutputMove(block[0], 0, game_wtm, move));
}

// A move the referee supplies, for the side to move.
bool PlaySupplied(const char* text) {
  // Checked first, so the copy below cannot cut a long text into some other move.
  if (std::strlen(text) > GAME_RECORD_TEXT) return Fault("the supplied move is too long");
  char copy[GAME_RECORD_TEXT + 1];
  std::snprintf(copy, sizeof copy, "%s", text);
  const int move = InputMove(block[0], 0, game_wtm, 0, 0, copy);
  if (!move) return Fault("the supplied move is not legal here");
  const EPDMove* kit_move = KitMoveOf(move);
  if (!kit_move) return Fault("the supplied move is not legal in the toolkit");
  char san[EPD_SAN_SIZE];
  EPDSANEncodeStandard(kit_move, san);
  const EPDMove played = *kit_move;
  PlayBoth(move, &played, san);
  return true;
}

// Built from the toolkit's current position, so Respond has to call it before PlayBoth moves on.
EPDRecord* Reply() {
  EPDRecord* reply = EPDRecordFromPosition();
  EPDSetRefreq(reply, EPDRefreqName(EPD_REFREQ_REPLY));
  return reply;
}

bool Reset() {
  // The toolkit restarts from the standard position, so a different engine start would set the two
  // boards apart; it is refused before anything changes.
  if (!EGGamesStartAtInitialPosition())
    return Fault("reset needs the standard initial position, not a set-up one");
  EPDResetToStart();
  ponder = 0;
  ponder_move = 0;
  last_pv.pathl = 0;
  last_pv.depth = 0;
  InitializeChessBoard(block[0]);
  InitializeHashTables(1);
  game_wtm = 1;
  move_number = 1;
  // The old file goes first: closing also removes it by name, and the new file has the same name.
  CloseGameFile();
  GameFile() = std::fopen(GameFileName().c_str(), "w+");
  if (!GameFile()) return Fault("can't create the game file");
  ReleaseSlaveGame();
  EGDefaultGame = EPDGameCreate();
  return true;
}

// The engine searches and plays its move; the reply holds the position before it and the move.
bool Respond(const EPDRecord* record, EPDRecord** reply) {
  if (const char* text = EGFirstOperand(record, EPD_OP_SM); text && !PlaySupplied(text))
    return false;
  // With no legal move the reply carries the position without an sm operation, which counts as
  // success.
  EPDListMoves();
  if (EPDMoveCount() == 0) {
    *reply = Reply();
    return true;
  }
  SearchBlock* tree = block[0];
  last_pv.pathl = 0;
  last_pv.depth = 0;
  tree->ply_status[1] = tree->ply_status[0];
  ponder_move = 0;
  thinking = 1;
  const int value = Iterate(game_wtm, SEARCH_NORMAL, 0);
  thinking = 0;
  last_pv = tree->ply_pv[0];
  last_value = value;
  // The first move of the line is at index 1, so a length below 2 holds none.
  if (last_pv.pathl < 2) return Fault("the search found no move");
  const int move = MoveBits(last_pv.moves[1]);
  const EPDMove* kit_move = KitMoveOf(move);
  if (!kit_move) return Fault("the engine's move is not legal in the toolkit");
  const EPDMove played = *kit_move;
  char san[EPD_SAN_SIZE];
  EPDSANEncodeStandard(&played, san);
  *reply = Reply();
  EPDOperationSetSymbol(*reply, EPD_OP_SM, san);
  PlayBoth(move, &played, san);
  return true;
}

void Inform(const EPDRecord* record) {
  EPDCopyTagPairs(EGDefaultGame, record);
  // Read back from the game, so a result tag set by an earlier command still counts when this
  // record has none. A negative code leaves the game's result alone.
  const char* result = EPDTagGet(EGDefaultGame, EPD_RESULT_TAG);
  const int code = *result ? EPDResultCode(result) : EPD_RESULT_NONE;
  if (code >= 0) EPDGameSetResult(EGDefaultGame, code);
}

bool Conclude() {
  const std::string text = EPDPGNGameText(EGDefaultGame);
  // Appending collects all games concluded by this process in one file.
  FILE* file = std::fopen(SlaveFileName("c%05hd.pgn").c_str(), "a");
  bool written = file && std::fputs(text.c_str(), file) >= 0;
  // Buffered text may reach the disk only on closing, so a failed close counts as a failed write.
  if (file && std::fclose(file) != 0) written = false;
  CloseGameFile();
  ReleaseSlaveGame();
  return written || Fault("can't write the game's PGN");
}

// One referee command; false ends slave mode with failure.
bool Handle(const EPDRecord* record, int refcom, EPDRecord** reply) {
  if (refcom < 0) return Fault("no referee command");
  if (refcom == EPD_REFCOM_FAULT) return Fault("refcom fault");
  if (refcom == EPD_REFCOM_RESET) return Reset();
  // Handled before the game check, so the referee may disconnect without ever having reset.
  if (refcom == EPD_REFCOM_DISCONNECT) {
    CloseGameFile();
    ReleaseSlaveGame();
    return true;
  }
  if (!EGDefaultGame) return Fault("no game: the referee must reset first");
  switch (refcom) {
    case EPD_REFCOM_CONCLUDE:
      return Conclude();
    case EPD_REFCOM_EXECUTE: {
      const char* text = EGFirstOperand(record, EPD_OP_SM);
      return text ? PlaySupplied(text) : Fault("execute without a move");
    }
    case EPD_REFCOM_INFORM:
      Inform(record);
      return true;
    default:
      return Respond(record, reply);
  }
}

bool WriteLine(FILE* out, EPDRecord* record) {
  char* text = EPDEncode(record);
  // Flushed at once, since the referee waits for the line in the file.
  const bool written = std::fprintf(out, "%s\n", text) >= 0 && std::fflush(out) == 0;
  EPDMemoryRelease(text);
  return written;
}

}  // namespace

void EPDCopyTagPairs(EPDGame* game, const EPDRecord* record) {
  const EPDOperation* ptp = record ? EPDOperationFindIndex(record, EPD_OP_PTP) : nullptr;
  // Operands are taken two at a time, and a last name without a value is dropped: White, A, Black
  // sets only White.
  for (const EPDOperand* name = ptp ? ptp->first : nullptr; name && name->next;
       name = name->next->next) {
    const int index = EPDTagIndex(name->value ? name->value : "");
    if (index >= 0) EPDTagSet(game, index, name->next->value ? name->next->value : "");
  }
}

EPDRecord* EPDCommHandler(const EPDRecord* record, bool* ok) {
  EPDRecord* reply = nullptr;
  *ok = Handle(record, EPDRecordRefcom(record), &reply);
  return reply;
}

// Sign on, then one referee command per line until "disconnect"; false on any failure.
bool EPDCommSlaveLoop(EPDCommHandlerFunction handler, const std::string& base) {
  EPDResetToStart();
  FILE* out = std::fopen((base + ".pc0").c_str(), "a+");
  if (!out) return false;
  // This mode creates the file if the referee has not done so yet.
  FILE* in = std::fopen((base + ".pc1").c_str(), "a+");
  if (!in) {
    std::fclose(out);
    return false;
  }
  EPDRecord* sign_on = EPDRecordFromPosition();
  EPDSetRefreq(sign_on, EPDRefreqName(EPD_REFREQ_SIGN_ON));
  bool ok = WriteLine(out, sign_on);
  EPDRecordRelease(sign_on);
  bool disconnected = false;
  char line[EG_LINE_SIZE];
  while (ok && !disconnected && std::fgets(line, sizeof line, in)) {
    EPDRecord* record = EPDParseRecord(line);
    const int refcom = EPDRecordRefcom(record);
    EPDRecord* reply = nullptr;
    if (refcom >= 0)
      reply = handler(record, &ok);
    else
      ok = Fault("no referee command");
    // The record goes before the reply is written, so a handler's reply must not point into it.
    EPDRecordRelease(record);
    if (ok && reply) ok = WriteLine(out, reply);
    EPDRecordRelease(reply);
    // Input that ends without a disconnect leaves this false, and the loop reports failure.
    disconnected = ok && refcom == EPD_REFCOM_DISCONNECT;
  }
  std::fclose(out);
  std::fclose(in);
  return disconnected;
}

bool EGSlaveToDuplex(const EGTokens& tokens) {
  // Set aside and cleared before the loop, or the first reset would close the engine's own file
  // and release its game.
  FILE* engine_game_file = GameFile();
  GameFile() = nullptr;
  EPDGame* default_game = EGDefaultGame;
  EGDefaultGame = nullptr;
  std::printf("Duplex slave mode begin\n");
  std::fflush(stdout);
  const bool ok = EPDCommSlaveLoop(EPDCommHandler, tokens[1]);
  std::printf("Duplex slave mode end\n");
  CloseGameFile();
  ReleaseSlaveGame();
  EGDefaultGame = default_game;
  GameFile() = engine_game_file;
  return ok;
}
