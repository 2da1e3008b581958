/*
 * Defines the learning state; hooks start null, so callers test first.
 */
#include "shell/learning.h"

int learn_value = 0;
LearningHooks learning_hooks = {nullptr, nullptr, nullptr};
