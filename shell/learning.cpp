/*
 * Defines the shared learning hooks, all null until InitializeEngineHost assigns them.
 */
#include "shell/learning.h"

LearningHooks learning_hooks = {nullptr, nullptr, nullptr};
