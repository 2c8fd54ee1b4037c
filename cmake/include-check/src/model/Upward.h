// A scratch tree for the test include_check_upward: the model including a
// header of the shell points up, so the check must fail and name it.
#pragma once

#include "shell/document/Document.h"
