#pragma once

#include <cstdio>

// Writes the full help of --help: every option and long option, the value types, the defaults,
// the limits, strict mode, the exit statuses and where errors go. (-h keeps its short usage
// text, Usage().) A new option adds its line here.
void PrintHelp(std::FILE* out);
