/*
 * Only the long Describe of Shared.h is visible here, so Two yields 2.
 */
#include "Shared.h"

long Two() { return Describe(2); }
