#pragma once

namespace kmt3::app {

inline constexpr const char* kLockWaitText =
    "База данных занята другой копией программы (идёт создание или восстановление резервной копии).\n"
    "Ожидание…";

// While opening the database waits for another copy of the program (a backup
// or restore holds the lock file), the window says so: the wait cursor and a
// small progress dialog until the wait ends. The wait keeps its time limit.
void installLockWaitIndicator();

}  // namespace kmt3::app
