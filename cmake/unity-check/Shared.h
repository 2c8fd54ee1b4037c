/*
 * Declares the long Describe overload for the files that include it.
 */
#pragma once

long Describe(long value);
