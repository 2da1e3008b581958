#include "engine/rootmoves.h"

#include "engine/attacks.h"
#include "engine/format.h"
#include "engine/gamestate.h"
#include "engine/host.h"
#include "engine/iterate.h"
#include "engine/makemove.h"
#include "engine/movegen.h"
#include "engine/output.h"
#include "engine/print.h"
#include "engine/quiesce.h"
#include "engine/searchblock.h"
#include "engine/timecontrol.h"
#include "engine/validate.h"

RootMove root_moves[MAX_ROOT_MOVES];
int n_root_moves = 0;
int EGTBlimit = 0;
int EGTB_use = 0;
int EGTB_draw = 0;
int swindle_mode = 1;

namespace {

constexpr int NOT_PROBED = -9;
constexpr int ILLEGAL_SCORE = -4000000;   // illegal, or spoils the tablebase result
constexpr int DROP_BELOW = -2999999;
constexpr int PREVIOUS_BEST_BONUS = 2000000;
constexpr int PREVIOUS_BEST_SEEN = 1000000;
constexpr int UNDERPROMOTION_PENALTY = 50;
constexpr int GENERATED_MOVES = 512;      // room for every pseudo-legal move of any position
constexpr int MATE_IN_ONE = MATE - 2;
constexpr const char* HEADER = "        depth     time       score   variation\n";

// Results of the root probe (win, draw or loss for the side to move).
constexpr int TB_DRAW_RESULT = TB_WDL_DRAW;
constexpr int TB_CURSED_RESULT = TB_WDL_CURSED_WIN;
constexpr int TB_WIN_RESULT = TB_WDL_WIN;
constexpr int CURSED_VALUES[3] = {-3, 0, 3};  // blessed loss, draw, cursed win

// Mated answers 1 for checkmate, 2 for stalemate.
constexpr int CHECKMATE = 1;
constexpr int STALEMATE = 2;

SearchBlock* Root() { return block[0]; }

// The tables know nothing of castling.
bool CastlingRightsLeft(const PlyStatus& status) {
  return status.castle_rights[0] > 0 || status.castle_rights[1] > 0;
}

int MaterialFor(const Position& position, int wtm) {
  return wtm ? position.material : -position.material;
}

int SideInCheck(SearchBlock* tree, int wtm) {
  return Attacks(tree, !wtm, tree->position.king_square[wtm]);
}

// The tables' root answer for ply's position; the move that keeps it in *move.
unsigned ProbeRoot(SearchBlock* tree, int ply, int wtm, int* move) {
  return engine_host.tablebase_root(tree, ply, wtm, move);
}

// The score of one root move for the first ordering, or ILLEGAL_SCORE to drop it.
int ScoreRootMove(SearchBlock* tree, int wtm, int move, int root_result) {
  if (SideInCheck(tree, wtm)) return ILLEGAL_SCORE;
  tree->ply_moves[1] = move;
  if (EGTB_draw && tree->position.total_pieces <= EGTBlimit &&
      !CastlingRightsLeft(tree->ply_status[2])) {
    int reply = 0;
    const unsigned result = ProbeRoot(tree, 2, !wtm, &reply);
    if (result != TB_NO_ANSWER && TB_WIN_RESULT - static_cast<int>(result) < root_result)
      return ILLEGAL_SCORE;
  }
  const int v = Quiesce(tree, 2, !wtm, -MATE, MATE, 0);
  int score = MoveBits(move) == MoveBits(last_pv.moves[1]) ? PREVIOUS_BEST_BONUS - v : -v;
  if (Promote(move) && Promote(move) != queen) score -= UNDERPROMOTION_PENALTY;
  return score;
}

// The line of a root move: what the quiescence search left, always starting with the move.
SearchPath RootLine(SearchBlock* tree, int move, int score) {
  SearchPath line = tree->ply_pv[1];
  if (line.pathl < 2 || MoveBits(line.moves[1]) != MoveBits(move)) {
    line.moves[1] = move;
    line.pathl = 2;
    line.end_reason = 0;
  }
  line.value = score;
  return line;
}

void SortRootMoves() {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < n_root_moves; i++) {
      if (root_moves[i].line.value >= root_moves[i + 1].line.value) continue;
      const RootMove moved = root_moves[i];
      root_moves[i] = root_moves[i + 1];
      root_moves[i + 1] = moved;
      swapped = true;
    }
  }
}

void ShowRootMoveList(SearchBlock* tree, int wtm) {
  if (!(display_options & DISPLAY_MOVELIST)) return;
  Print(DISPLAY_MOVELIST, "%d moves at root\n", n_root_moves);
  Print(DISPLAY_MOVELIST, "     score    move/pv\n");
  for (int i = 0; i < n_root_moves; i++)
    Print(DISPLAY_MOVELIST, "%10s    %s\n", DisplayEvaluation(root_moves[i].line.value, wtm),
          DisplayPath(tree, wtm, &root_moves[i].line));
}

// The line of the tablebase answer: the table's move and, when there is one, the reply.
void TablebaseLine(SearchBlock* tree, int wtm, unsigned wdl, int move) {
  SearchPath& pv = tree->ply_pv[0];
  end_time = ReadClock();
  pv.moves[1] = move;
  pv.end_reason = 4;
  pv.pathl = 2;
  pv.depth = 0;
  pv.value = TablebaseValue(tree, wdl, wtm);
  MakeMove(tree, 1, wtm, move);
  const int mated = Mated(tree, 2, !wtm);
  if (mated == STALEMATE) {
    pv.value = draw_score[wtm];
  } else if (mated == CHECKMATE) {
    pv.value = MATE_IN_ONE;
  } else {
    tree->stats.tb_probe_count++;
    int reply = 0;
    if (ProbeRoot(tree, 2, !wtm, &reply) != TB_NO_ANSWER) {
      tree->stats.tb_hit_count++;
      end_time = ReadClock();
      pv.moves[2] = reply;
      pv.pathl = 3;
    }
  }
  UnmakeMove(tree, 1, wtm, move);
}

}  // namespace

int TablebaseValue(SearchBlock* tree, unsigned wdl, int wtm) {
  if (wdl == TB_WDL_LOSS) return -TBWIN;
  if (wdl == TB_WDL_WIN) return TBWIN;
  const int material = wtm ? tree->position.material : -tree->position.material;
  return CURSED_VALUES[wdl - TB_WDL_BLESSED_LOSS] + (material > 0) - (material < 0);
}

void RootMoveList(int wtm) {
  SearchBlock* tree = Root();
  const Position& position = tree->position;
  // 1. Probe the root: a draw the engine is ahead in, or a spoiled win, is played on.
  EGTB_draw = 0;
  int root_result = NOT_PROBED;
  if (swindle_mode && EGTBlimit && position.total_pieces <= EGTBlimit &&
      !CastlingRightsLeft(tree->ply_status[1])) {
    int move = 0;
    const unsigned result = ProbeRoot(tree, 1, wtm, &move);
    if (result != TB_NO_ANSWER) {
      root_result = static_cast<int>(result);
      if (root_result == TB_CURSED_RESULT ||
          (root_result == TB_DRAW_RESULT && MaterialFor(position, wtm) > 0))
        EGTB_draw = 1;
    }
  }
  // 2. Generate, then keep the legal moves with a quiescence score, in generation order. The
  //    list lives in root_moves, so the plies below the root use the whole move buffer.
  tree->move_list_end[1] = tree->move_buffer;
  int32 generated[GENERATED_MOVES];
  int32* end = GenerateCaptures(tree, 1, wtm, generated);
  end = GenerateNoncaptures(tree, 1, wtm, end);
  abort_search = ABORT_NONE;
  n_root_moves = 0;
  for (const int32* m = generated; m < end; m++) {
    MakeMove(tree, 1, wtm, *m);
    tree->stats.nodes++;
    const int score = ScoreRootMove(tree, wtm, *m, root_result);
    if (score > DROP_BELOW && n_root_moves < MAX_ROOT_MOVES) {
      RootMove& rm = root_moves[n_root_moves++];
      rm.move = *m;
      rm.status = 0;
      rm.best_age = 0;
      rm.line = RootLine(tree, *m, score);
    }
    UnmakeMove(tree, 1, wtm, *m);
  }
  // 3. Best first; the previous best move keeps its true score.
  SortRootMoves();
  if (n_root_moves && root_moves[0].line.value > PREVIOUS_BEST_SEEN)
    root_moves[0].line.value -= PREVIOUS_BEST_BONUS;
  ShowRootMoveList(tree, wtm);
  for (int i = 1; i < n_root_moves; i++) root_moves[i].line.value = NOT_SEARCHED;
}

int RootMoveEGTB(int wtm) {
  SearchBlock* tree = Root();
  // 1. Tablebases off.
  EGTB_use = EGTBlimit;
  if (EGTBlimit <= 0) return 0;
  // 2. A draw that the engine is ahead in: search for a win, without the tables.
  if (EGTB_draw && !puzzling && swindle_mode) {
    EGTB_use = 0;
    Print(DISPLAY_INFO, "Drawn at root, trying for swindle.\n");
    return 0;
  }
  // 3. Only positions the tables cover.
  if (tree->position.total_pieces > EGTBlimit || CastlingRightsLeft(tree->ply_status[0])) return 0;
  tree->stats.tb_probe_count++;
  int move = 0;
  const unsigned result = ProbeRoot(tree, 1, wtm, &move);
  if (result == TB_NO_ANSWER) return 0;
  // 4. No legal move: the game is over. Else the table's move and the reply as the root line.
  if (n_root_moves == 0) {
    AnswerNoLegalMove(wtm);
    return 1;
  }
  tree->stats.tb_hit_count++;
  TablebaseLine(tree, wtm, result, move);
  Print(DISPLAY_PV, "%s", HEADER);
  DisplayPV(tree, PV_ITERATION_END, wtm, end_time - start_time, &tree->ply_pv[0], 1);
  return 1;
}

int AnswerNoLegalMove(int wtm) {
  SearchBlock* tree = Root();
  const int in_check = SideInCheck(tree, wtm);
  program_end_time = ReadClock();
  const int value = in_check ? 1 - MATE : draw_score[wtm];
  tree->ply_pv[0].pathl = 0;
  tree->ply_pv[0].depth = 0;
  tree->ply_pv[0].value = value;
  Print(DISPLAY_PV, "%s", HEADER);
  Print(DISPLAY_PV, "%s", in_check ? "                             Mated   (no moves)\n"
                                   : "                             Stalemate (no moves)\n");
  tree->stats.nodes = 1;
  if (!puzzling) last_root_value = value;
  return value;
}
