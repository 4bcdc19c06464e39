// The process's GDI handle table, seen from inside: where the system gives no count of a
// process's GDI objects (Wine's GetGuiResources gives none), a leak still shows in the table.
#pragma once

#include <cstddef>

// The highest table entry (the low 16 bits of a handle) that a batch of new GDI objects takes
// now; the batch is deleted again. The table gives freed entries out again before unused ones,
// so between two readings this moves only by the objects made meanwhile and still alive (up to
// the batch's size).
size_t gdiTableReach();
