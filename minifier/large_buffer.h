// Buffers for whole texts.
#pragma once

#include <cstddef>
#include <string>

// Reserves room for `size` bytes in `s`. For texts of megabytes it also asks
// the system for large pages where it offers them on request (Linux
// transparent huge pages in "madvise" mode): with 4 KB pages, first touching
// the input, its copy and the output of a 10 MB text costs some 7,700 page
// faults, a third of the whole run; 2 MB pages need a handful.
void ReserveLarge(std::string& s, std::size_t size);
