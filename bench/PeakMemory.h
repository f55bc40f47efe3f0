// The process's peak resident memory, for the start-up benchmark and its yardstick.
#pragma once

// In kilobytes; -1 where the platform does not tell it.
long PeakMemoryKb();
