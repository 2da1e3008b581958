#include "shell/init.h"

Position display;
