// The start-up update check (placeholder until it lands).
#include "update/update_check.h"

void checkForUpdates() {}
