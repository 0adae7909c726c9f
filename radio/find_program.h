// Finding an installed outside program (direwolf, rigctld) on PATH.
#pragma once

#include <string>

// The full path of the first executable regular file called name in the
// directories of PATH; empty when there is none. Only absolute PATH entries
// are searched (an empty or relative entry would make the result depend on
// the current folder), and a name containing "/" is never searched.
std::string findProgram(const std::string& name);
