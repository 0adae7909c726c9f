// Beacons: the station's own position report on RF and to APRS-IS.
#include "engine/core.h"

bool Core::beacon(bool, bool) { return false; }
