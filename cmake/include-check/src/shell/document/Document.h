#pragma once

#include "model/Upward.h"
