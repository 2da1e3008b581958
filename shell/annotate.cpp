#include "shell/annotate.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/hash.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/notation.h"
#include "engine/output.h"
#include "engine/position.h"
#include "engine/print.h"
#include "engine/rootmoves.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "pgn/pgnread.h"
#include "platform/wholefile.h"
#include "shell/annotatehtml.h"
#include "shell/annotatetex.h"
#include "shell/clock.h"
#include "shell/gameread.h"
#include "shell/history.h"
#include "shell/init.h"
#include "shell/input.h"
#include "shell/numbers.h"
#include "shell/option.h"
#include "shell/pgn.h"

namespace {

enum AnnotateFormat { FORMAT_PGN, FORMAT_HTML, FORMAT_TEX };

constexpr int NAME_SIZE = 128;           // the PGN file's name and a player's name
constexpr int RESEARCH_FACTOR = 3;       // alternatives and single moves get three times the time
constexpr int NOT_SEARCHED_YET = -999999;
constexpr int LAST_MOVE = 999;
constexpr double MAX_MARGIN = 10000;     // pawns: far beyond any score, still no overflow
// Seconds; three times the time still fits a centisecond limit.
constexpr double MAX_TIME = MAX_CLOCK_CS / 100;
constexpr int SUGGESTED_DEPTH = 1;       // a suggested line must come from a deeper search
constexpr int PLAYED_DEPTH = 2;          // as must the line of the move played
constexpr const char ARG_DELIMITERS[] = " \t;";
constexpr const char* EXTENSIONS[] = {".can", ".html", ".tex"};
constexpr const char* SUFFIXES[] = {"", "<br>", "\\\\"};

struct Settings {
  AnnotateFormat format = FORMAT_PGN;
  const char* suffix = "";
  char input[NAME_SIZE] = "";
  char output[NAME_SIZE + 8] = "";
  char player[NAME_SIZE] = "";  // empty for a colour word
  char colours[3] = "";
  int first = 1;
  int last = LAST_MOVE;
  int margin = 0;  // centipawns
  int time = 0;    // centiseconds
  int nmoves = 1;
};

// One searched line and its value for the side to move.
struct Line {
  SearchPath path{};
  int value = 0;
};

// The state of one run of the command.
struct Run {
  Settings s;
  FILE* pgn = nullptr;
  WholeFile output;     // replaces the old output once the last game is written
  FILE* out = nullptr;  // output's stream
  int saved_depth = 0;
  int saved_swindle = 0;
  int printed = 0;      // the movetext line of the last white move is closed
  int last_depth = 0;   // depth of line 0 of the last annotated move
};

// A copy of the word, or 0 (with a message) when it does not fit.
bool CopyName(char* target, const char* word, const char* what) {
  if (std::strlen(word) >= NAME_SIZE) {
    Print(DISPLAY_ALWAYS, "ERROR: %s %s is longer than %d characters\n", what, word, NAME_SIZE - 1);
    return false;
  }
  std::strcpy(target, word);
  return true;
}

// "N" is from move N on, "N-M" moves N to M; a number that is missing leaves its bound alone.
void ReadMoveRange(const char* text, Settings& s) {
  if (!std::strchr(text, '-')) {
    s.first = IntegerValue(text);
    return;
  }
  char* end = nullptr;
  std::strtoll(text, &end, 10);
  if (end == text) return;
  s.first = IntegerValue(text);
  if (*end != '-') return;
  const char* second = end + 1;
  std::strtoll(second, &end, 10);
  if (end != second) s.last = IntegerValue(second);
}

bool ParseArguments(Settings& s) {
  constexpr int WORDS = 7;
  char* words[WORDS];
  char space[WORDS][ARG_SIZE];
  const int count = nargs = ReadParse(buffer, args, ARG_DELIMITERS);
  if (count < 6) {
    std::printf("usage: annotate <file> <color> <moves> <margin> <time> [nmoves]\n");
    return false;
  }
  for (int i = 0; i < WORDS; i++) words[i] = std::strcpy(space[i], i < count ? args[i] : "");
  if (!std::strcmp(words[0], "annotateh")) s.format = FORMAT_HTML;
  if (!std::strcmp(words[0], "annotatet")) s.format = FORMAT_TEX;
  s.suffix = SUFFIXES[s.format];
  if (!CopyName(s.input, words[1], "file name")) return false;
  std::snprintf(s.output, sizeof s.output, "%s%s", s.input, EXTENSIONS[s.format]);
  if (std::strlen(words[2]) <= 2) {
    std::strcpy(s.colours, words[2]);
  } else if (!CopyName(s.player, words[2], "player name")) {
    return false;
  }
  ReadMoveRange(words[3], s);
  double margin = 0, time = 0;
  int nmoves = s.nmoves;
  if (!ReadReal(words[4], -MAX_MARGIN, MAX_MARGIN, "the margin", &margin) ||
      !ReadReal(words[5], 0, MAX_TIME, "the time", &time) ||
      (count > 6 && !ReadInteger(words[6], -INT_MAX, INT_MAX, "nmoves", &nmoves)))
    return false;
  s.margin = static_cast<int>(margin * 100);
  s.time = static_cast<int>(time * 100);
  s.nmoves = nmoves;
  return true;
}

// Tag values and names go into the document as text, never as markup.
std::string Escape(const Run& run, const char* text) {
  if (run.s.format == FORMAT_HTML) return HtmlEscape(text);
  if (run.s.format == FORMAT_TEX) return TexEscape(text);
  std::string out;
  for (; *text; text++) {
    if (*text == '\\' || *text == '"') out += '\\';
    out += *text;
  }
  return out;
}

bool BothColours(const Settings& s) { return !std::strcmp(s.colours, "wb") || !std::strcmp(s.colours, "bw"); }

// "annotating ..." without braces; empty for a colour word that names no side.
std::string SidesText(const Run& run) {
  const Settings& s = run.s;
  if (s.player[0]) return "annotating for player " + Escape(run, s.player);
  if (BothColours(s)) return "annotating both black and white moves.";
  if (std::strchr(s.colours, 'b')) return "annotating only black moves.";
  if (std::strchr(s.colours, 'w')) return "annotating only white moves.";
  return "";
}

void WriteGameHead(const Run& run) {
  FILE* out = run.out;
  const char* suffix = run.s.suffix;
  if (run.s.format == FORMAT_TEX) {
    std::fprintf(out, "\\textbf{\\sc %s %s -- %s %s}%s\n", Escape(run, pgn_white).c_str(),
                 Escape(run, pgn_white_elo).c_str(), Escape(run, pgn_black).c_str(),
                 Escape(run, pgn_black_elo).c_str(), suffix);
    std::fprintf(out, "{\\em %s, %s}%s\n", Escape(run, pgn_site).c_str(),
                 Escape(run, pgn_date).c_str(), suffix);
    std::fprintf(out, "{\\small %s, Round: %s}%s\n", Escape(run, pgn_event).c_str(),
                 Escape(run, pgn_round).c_str(), suffix);
    std::fprintf(out, "\\begin{mainline}{%s}{Brenik v%s}\n", Escape(run, pgn_result).c_str(), version);
    return;
  }
  const struct {
    const char* name;
    const char* value;
  } tags[] = {{"Event", pgn_event}, {"Site", pgn_site},         {"Date", pgn_date},
              {"Round", pgn_round}, {"White", pgn_white},       {"WhiteElo", pgn_white_elo},
              {"Black", pgn_black}, {"BlackElo", pgn_black_elo}, {"Result", pgn_result}};
  for (const auto& tag : tags)
    std::fprintf(out, "[%s \"%s\"]%s\n", tag.name, Escape(run, tag.value).c_str(), suffix);
  std::fprintf(out, "[Annotator \"Brenik v%s\"]%s\n", version, suffix);
  const std::string sides = SidesText(run);
  if (!sides.empty()) std::fprintf(out, "{%s}%s\n", sides.c_str(), suffix);
  std::fprintf(out, "{using a scoring margin of %s pawns.}%s\n",
               DisplayEvaluationKibitz(run.s.margin, 1), suffix);
  std::fprintf(out, "{search time limit is %s}%s\n%s\n",
               DisplayTimeKibitz(static_cast<uint32>(run.s.time)), suffix, suffix);
}

// Which sides this game is annotated for; false (with the message) when the player or colour
// matches nothing.
bool ChooseSides(const Settings& s, bool annotate[2]) {
  annotate[white] = annotate[black] = false;
  if (s.player[0]) {
    if (std::strstr(pgn_white, s.player))
      annotate[white] = true;
    else if (std::strstr(pgn_black, s.player))
      annotate[black] = true;
    else
      Print(DISPLAY_ALWAYS, "Player name doesn't match any PGN name tag, retry\n");
    return annotate[white] || annotate[black];
  }
  if (BothColours(s))
    annotate[white] = annotate[black] = true;
  else if (!std::strcmp(s.colours, "w"))
    annotate[white] = true;
  else if (!std::strcmp(s.colours, "b"))
    annotate[black] = true;
  else
    Print(DISPLAY_ALWAYS, "invalid color specification, retry\n");
  return annotate[white] || annotate[black];
}

// The game file holds the game being annotated and nothing of an earlier one.
void ClearGameFile() {
  if (!history_file) return;
  std::fflush(history_file);
  if (ftruncate(fileno(history_file), 0) == 0) std::rewind(history_file);
}

// A search of the root list as it stands (or of the one move in search_move) with a fresh table.
int AnnotateSearch(SearchBlock* tree, int wtm, int root_list_done) {
  tree->ply_status[1] = tree->ply_status[0];
  InitializeHashTables(0);
  return Iterate(wtm, SEARCH_ANNOTATE, root_list_done);
}

void RemoveRootMove(int move) {
  for (int i = 0; i < n_root_moves; i++) {
    if (MoveBits(root_moves[i].move) != MoveBits(move)) continue;
    for (int j = i; j + 1 < n_root_moves; j++) root_moves[j] = root_moves[j + 1];
    n_root_moves--;
    return;
  }
}

void WriteLine(const Run& run, SearchBlock* tree, int wtm, const SearchPath& path, int value) {
  const int tex = run.s.format == FORMAT_TEX;
  const int html = run.s.format == FORMAT_HTML;
  if (tex)
    std::fprintf(run.out, "   \\begin{variation}\\{%d:%s\\}", path.depth,
                 DisplayEvaluationKibitz(value, wtm));
  else
    std::fprintf(run.out, "                ({%d:%s}", path.depth, DisplayEvaluationKibitz(value, wtm));
  std::fprintf(run.out, " %s", FormatPV(tree, wtm, &path));
  if (tex)
    std::fprintf(run.out, " %s\n   \\end{variation}\n", AnnotateVtoNAG(value, wtm, html, tex));
  else
    std::fprintf(run.out, " %s)%s\n", AnnotateVtoNAG(value, wtm, html, tex), run.s.suffix);
}

// Ends the open movetext line of a white move before a variation is written under it.
void CloseWhiteLine(Run& run, int wtm) {
  if (!wtm || run.printed) return;
  std::fprintf(run.out, "%s\n", run.s.suffix);
  run.printed = 1;
}

// The move played searched alone, to the depth of the first search (with three times the time
// when that depth is not the user's own limit).
Line SearchPlayedMove(const Run& run, int wtm, int move, int depth) {
  Print(DISPLAY_ALWAYS, "\n              Searching only the move played in game.");
  Print(DISPLAY_ALWAYS, "--------------------\n");
  for (int i = 0; i < n_root_moves; i++)
    if (MoveBits(root_moves[i].move) == MoveBits(move)) root_moves[0] = root_moves[i];
  n_root_moves = 1;
  search_move = root_moves[0].move;
  search_time_limit = depth == run.saved_depth ? run.s.time : RESEARCH_FACTOR * run.s.time;
  search_depth = depth;
  Line played;
  played.value = AnnotateSearch(block[0], wtm, 1);
  played.path = block[0]->ply_pv[0];
  search_depth = run.saved_depth;
  search_time_limit = run.s.time;
  search_move = 0;
  return played;
}

// Searches the best moves and the move played before `move` is made, and writes the lines that
// the margin lets through.
void AnnotateMove(Run& run, SearchBlock* tree, int wtm, int move) {
  const Settings& s = run.s;
  // 1. The root list and the limits of the first search.
  ForgetLastPV();
  thinking = 1;
  RootMoveList(wtm);
  search_time_limit = s.time;
  search_depth = run.saved_depth;
  Line played;
  played.value = NOT_SEARCHED_YET;
  bool played_found = false;
  // 2. The best moves one after the other, each taken off the list once searched. The first
  //    line sets the depth of the later searches even when the margin leaves it out.
  const int searches = std::abs(s.nmoves);
  std::vector<Line> lines;
  Line first;
  for (int i = 0; i < searches; i++) {
    if (i > 0) {
      search_time_limit = RESEARCH_FACTOR * s.time;
      search_depth = first.path.depth;
    }
    Print(DISPLAY_ALWAYS, "\n              Searching all legal moves.");
    Print(DISPLAY_ALWAYS, "----------------------------------\n");
    const int value = AnnotateSearch(tree, wtm, 1);
    const Line line{tree->ply_pv[0], value};
    if (i == 0) first = line;
    if (MoveBits(line.path.moves[1]) == MoveBits(move)) {
      played = line;
      played_found = true;
    }
    RemoveRootMove(line.path.moves[1]);
    lines.push_back(line);
    if (n_root_moves == 0) break;
    if (s.margin >= 0 && s.nmoves > 0 && value < played.value + s.margin) {
      lines.pop_back();
      break;
    }
  }
  // 3. The move played on its own when the best moves did not include it.
  if (!played_found) played = SearchPlayedMove(run, wtm, move, first.path.depth);
  thinking = 0;
  run.last_depth = first.path.depth;
  // 4. The lines, when the best is better than the move played by more than the margin.
  if (searches == 0 || played.path.pathl <= 0 || played.path.depth < PLAYED_DEPTH) return;
  if (first.value <= played.value + s.margin) return;
  if (s.nmoves == 1 && s.margin >= 0 &&
      MoveBits(first.path.moves[1]) == MoveBits(played.path.moves[1]))
    return;
  CloseWhiteLine(run, wtm);
  if (s.format == FORMAT_HTML) AnnotatePositionHTML(tree, wtm, run.out);
  if (s.format == FORMAT_TEX) AnnotatePositionTeX(tree, wtm, run.out);
  WriteLine(run, tree, wtm, played.path, played.value);
  for (const Line& line : lines)
    if (MoveBits(line.path.moves[1]) != MoveBits(move)) WriteLine(run, tree, wtm, line.path, line.value);
  if (s.format == FORMAT_HTML) std::fprintf(run.out, "<br>\n");
}

// A move suggested in the game's comments or variations, searched alone.
void AnnotateSuggestion(Run& run, SearchBlock* tree, int wtm, int suggested) {
  const Settings& s = run.s;
  Print(DISPLAY_ALWAYS, "\n              Searching only the move suggested.");
  Print(DISPLAY_ALWAYS, "--------------------\n");
  thinking = 1;
  search_time_limit = RESEARCH_FACTOR * s.time;
  search_depth = run.last_depth;
  search_move = suggested;
  const int value = AnnotateSearch(tree, wtm, 0);
  search_move = 0;
  thinking = 0;
  search_depth = run.saved_depth;
  search_time_limit = s.time;
  const SearchPath& path = tree->ply_pv[0];
  if (path.pathl <= 0 || path.depth <= SUGGESTED_DEPTH) return;
  CloseWhiteLine(run, wtm);
  std::fprintf(run.out, "                ({suggested %d:%s}", path.depth,
               DisplayEvaluationKibitz(value, wtm));
  int side = wtm;
  for (int ply = 1; ply < path.pathl; ply++) {
    std::fprintf(run.out, " %s", OutputMove(tree, ply, side, path.moves[ply]));
    MakeMove(tree, ply, side, path.moves[ply]);
    side ^= 1;
  }
  for (int ply = path.pathl - 1; ply >= 1; ply--) {
    side ^= 1;
    UnmakeMove(tree, ply, side, path.moves[ply]);
  }
  std::fprintf(run.out, " %s)%s\n",
               AnnotateVtoNAG(value, wtm, s.format == FORMAT_HTML, s.format == FORMAT_TEX), s.suffix);
}

void WriteGameEnd(const Run& run, SearchBlock* tree, int wtm) {
  FILE* out = run.out;
  const char* suffix = run.s.suffix;
  std::fprintf(out, "  %s %s\n\n", Escape(run, pgn_result).c_str(), suffix);
  if (run.s.format == FORMAT_HTML) std::fprintf(out, "%s\n", suffix);
  if (run.s.format != FORMAT_TEX) return;
  AnnotatePositionTeX(tree, wtm, out);
  std::fprintf(out, "\\end{mainline}\n");
  const std::string sides = SidesText(run);
  if (run.s.player[0]) {
    std::fprintf(out, "%s%s\n", sides.c_str(), suffix);
    return;
  }
  std::fprintf(out, "\\begin{flushright}{\\small ");
  if (!sides.empty()) std::fprintf(out, "%s%s\n", sides.c_str(), suffix);
  std::fprintf(out, "using a scoring margin of %s pawns.%s\n",
               DisplayEvaluationKibitz(run.s.margin, wtm), suffix);
  std::fprintf(out, "search time limit is %s%s\n",
               DisplayTimeKibitz(static_cast<uint32>(run.s.time)), suffix);
  std::fprintf(out, " } \\end{flushright}");
}

// The moves of one game from its first move token; returns the item that ended it.
int AnnotateMoves(Run& run, SearchBlock* tree, const bool annotate[2], int move) {
  int wtm = game_wtm;
  int item = PGN_MOVE;
  run.printed = !wtm;  // a game that starts with Black's move numbers it
  while (move > 0) {
    // 1. The game file and the console.
    char san[HISTORY_TEXT_SIZE * 2];
    std::snprintf(san, sizeof san, "%s", OutputMove(tree, 0, wtm, move));
    WriteHistoryRecord(HistoryIndex(move_number, wtm), san);
    Print(DISPLAY_ALWAYS, wtm ? "White(%d): %s\n" : "Black(%d): %s\n", move_number, san);
    // 2. The movetext.
    if (run.printed)
      std::fprintf(run.out, "%3d.%s%8s\n", move_number, wtm ? "" : "     ...", san);
    else if (wtm)
      std::fprintf(run.out, "%3d.%8s", move_number, san);
    else
      std::fprintf(run.out, "%8s\n", san);
    run.printed = 0;
    // 3. The search and its lines.
    if (move_number >= run.s.first && move_number <= run.s.last && annotate[wtm])
      AnnotateMove(run, tree, wtm, move);
    // 4. The game's own suggestions.
    while ((item = ReadPGNSettingUp(run.pgn, PGN_READ_COMMENTS, SetUpPGNGame)) == PGN_COMMENT_MOVE) {
      const int suggested = ReadNextMove(tree, pgn_reader.text, 0, wtm);
      if (suggested > 0) AnnotateSuggestion(run, tree, wtm, suggested);
    }
    // 5.-6. Close the line, make the move.
    if (run.s.format != FORMAT_TEX && run.printed) std::fprintf(run.out, "%s\n", run.s.suffix);
    MakeMoveRoot(tree, wtm, move);
    wtm ^= 1;
    game_wtm = wtm;
    if (wtm) move_number++;
    // 7. The next move, unless the game is over.
    if (item != PGN_MOVE) return item;
    move = ReadNextMove(tree, pgn_reader.text, 0, wtm);
    if (move == 0)
      Print(DISPLAY_ALWAYS, "ERROR: %s is not a legal move, the rest of the game is skipped\n", pgn_reader.text);
  }
  // The moves after an illegal one belong to no game.
  while (item == PGN_MOVE) item = ReadPGNSettingUp(run.pgn, PGN_READ, SetUpPGNGame);
  return item;
}

// One game from the tag lines on; returns the item that follows it, or 0 when the command ends.
int AnnotateGame(Run& run, SearchBlock* tree, int item) {
  // 1. A fresh start position, unless a FEN tag already set this game's up.
  ponder_move = 0;
  ForgetLastPV();
  tree->ply_pv[0].pathl = tree->ply_pv[0].depth = 0;
  if (!pgn_reader.fen_game) initial_position[0] = 0;
  ClearGameFile();
  InitializeChessBoard(tree);
  tree->ply_status[1] = tree->ply_status[0];
  game_wtm = 1;
  move_number = 1;
  while (item == PGN_TAG) item = ReadPGNSettingUp(run.pgn, PGN_READ, SetUpPGNGame);
  if (item == PGN_END) return PGN_END;
  // 2.-3. The head and the sides.
  WriteGameHead(run);
  bool annotate[2];
  if (!ChooseSides(run.s, annotate)) return PGN_END;
  // 4. The moves, then the end of the game.
  const int first = ReadNextMove(tree, pgn_reader.text, 0, game_wtm);
  if (first == 0)
    Print(DISPLAY_ALWAYS, "ERROR: %s is not a legal move, the game is skipped\n", pgn_reader.text);
  item = AnnotateMoves(run, tree, annotate, first);
  WriteGameEnd(run, tree, game_wtm);
  return item;
}

bool OpenFiles(Run& run) {
  if (SameFile(run.s.input, run.s.output)) {
    Print(DISPLAY_ALWAYS, "%s is both the input and the output file\n", run.s.input);
    return false;
  }
  run.pgn = std::fopen(run.s.input, "r");
  if (!run.pgn) {
    Print(DISPLAY_ALWAYS, "unable to open %s for input\n", run.s.input);
    return false;
  }
  if (!OpenWholeFile(&run.output, run.s.output)) {
    Print(DISPLAY_ALWAYS, "unable to open %s for output\n", run.s.output);
    std::fclose(run.pgn);
    return false;
  }
  run.out = run.output.stream;
  return true;
}

}  // namespace

const char* AnnotateVtoNAG(int value, int wtm, int html, int tex) {
  struct Band {
    int above;
    const char* symbol;
    const char* nag;
    const char* macro;
  };
  static constexpr Band bands[] = {
      {150, "+-", "$18", "\\wdecisive"},   {70, "+/-", "$16", "\\wupperhand"},
      {30, "+=", "$14", "\\wbetter"},      {-31, "=", "$10", "\\equal"},
      {-71, "=+", "$15", "\\bbetter"},     {-151, "-/+", "$17", "\\bupperhand"},
  };
  static constexpr Band lowest = {0, "-+", "$19", "\\bdecisive"};
  static char buf[64];
  const int v = wtm ? value : -value;
  const Band* band = &lowest;
  for (const Band& b : bands) {
    if (v > b.above) {
      band = &b;
      break;
    }
  }
  std::snprintf(buf, sizeof buf, "%s", html ? band->symbol : tex ? band->macro : band->nag);
  return buf;
}

void Annotate() {
  SearchBlock* tree = block[0];
  Run run;
  if (!ParseArguments(run.s) || !OpenFiles(run)) return;
  if (run.s.format == FORMAT_HTML) AnnotateHeaderHTML(run.s.output, run.out);
  if (run.s.format == FORMAT_TEX) AnnotateHeaderTeX(run.out);
  run.saved_depth = search_depth;
  run.saved_swindle = swindle_mode;
  swindle_mode = 0;
  annotate_mode = 1;
  ponder = 0;
  ResetPGN();
  int item = ReadPGNSettingUp(run.pgn, PGN_READ, SetUpPGNGame);
  while (item != PGN_END) item = AnnotateGame(run, tree, item);
  // One document end, after the last game, so that every game is inside the document.
  if (run.s.format == FORMAT_HTML) AnnotateFooterHTML(run.out);
  if (run.s.format == FORMAT_TEX) AnnotateFooterTeX(run.out);
  if (!CommitWholeFile(&run.output)) Print(DISPLAY_ALWAYS, "%s", WholeFileError(&run.output));
  std::fclose(run.pgn);
  search_time_limit = 0;
  annotate_mode = 0;
  swindle_mode = run.saved_swindle;
  search_depth = run.saved_depth;
}

int OptionAnnotate(SearchBlock*) {
  Annotate();
  return OPTION_DONE;
}
