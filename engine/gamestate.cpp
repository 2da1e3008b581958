/*
 * Defines the game-level globals with their starting values: a game at move 1, White to move at
 * the root, every mode flag off.
 */
#include "engine/gamestate.h"

SearchPath last_pv;
int last_mate_score = 0;
int moves_out_of_book = 0;
int predicted = 0;
int root_wtm = 1;

int move_number = 1;
int force = 0;
int over = 0;
int ponder_move = 0;
int pondering = 0;
int thinking = 0;
int quit = 0;
int xboard = 0;
int analyze_mode = 0;
int abs_draw_score = 0;
int search_move = 0;
int puzzling = 0;
int annotate_mode = 0;
int booking = 0;
int trace_level = 0;
char ponder_text[PONDER_TEXT_SIZE] = "none";
